#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Turns what CPack wrote into packages as Debian's policy wants them, in place:
#  - no maintainer scripts calling ldconfig: CPack writes them for every library in /usr/lib, the
#    package has dpkg's ldconfig trigger instead, and a postrm would leave it in state "rc";
#  - Installed-Size is what the files take (CPack counts the files before they are stripped).
# Usage: finish-debs.sh DIR (the directory with the .deb files)
set -euo pipefail
dir=${1:?usage: finish-debs.sh DIR}
for deb in "$dir"/*.deb; do
    work=$(mktemp -d)
    dpkg-deb -R "$deb" "$work/root"
    control=$work/root/DEBIAN
    if grep -qs ldconfig "$control/postinst" "$control/postrm"; then
        rm -f "$control/postinst" "$control/postrm"
    fi
    size=$(du -sk --exclude=DEBIAN "$work/root" | cut -f1)
    sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$control/control"
    dpkg-deb --root-owner-group -Zxz -b "$work/root" "$deb" >/dev/null
    rm -rf "$work"
done
