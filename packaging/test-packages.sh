#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the Debian packages, takes the machine back to what it had before the build, installs the
# packages with apt (so their declared dependencies are all they get), then builds and runs the
# consumer project against /usr with CMake and with pkg-config and loads the QML module.
# Meant for a clean Debian root, as root:
#   ci/clean-root --suite bookworm run 'bash packaging/test-packages.sh'
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

make package
debs=$(mktemp -d)
cp build-package/*.deb "$debs/"
for d in "$debs"/*.deb; do
    echo "== $(basename "$d")"
    dpkg-deb -f "$d" Package Depends Recommends
    dpkg-deb --ctrl-tarfile "$d" | tar -xO ./shlibs 2>/dev/null | sed 's/^/shlibs: /' || true
done

# Everything the build needed goes again; compilers, cmake and make stay, as on a user's machine.
keep=" cmake g++ make bash procps "
remove=
for p in $(make -s print-PACKAGES) $(make -s print-PACKAGE_PACKAGES); do
    case $keep in *" $p "*) ;; *) remove="$remove $p" ;; esac
done
apt-get purge -y -q $remove >/dev/null
apt-get autoremove -y -q --purge >/dev/null
if dpkg-query -W -f='${Status}\n' libqt6core6 2>/dev/null | grep -q 'ok installed'; then
    echo "Qt is still installed after removing the build's packages"; exit 1
fi

# Beside the packages, what the consumer itself uses: pkg-config, and Qt Qml with the QtQml module
# that its QML snippet imports.
apt-get install -y -q --no-install-recommends "$debs"/*.deb pkg-config qt6-declarative-dev \
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript >/dev/null
tessel --version
tessel --license | sed -n 3p

work=$(mktemp -d)
# CMake, from /usr without any hint.
cmake -S tests/consumer -B "$work/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$work/build"
"$work/build/consumer"
[ -f "$work/build/qml-import-dir.txt" ] || { echo "find_package(Tessel COMPONENTS Qml) found no module"; exit 1; }
"$work/build/qmlcheck" "$(cat "$work/build/qml-import-dir.txt")"
# pkg-config
g++ -std=c++17 -fPIC tests/consumer/main.cpp tests/consumer/flat.cpp $(pkg-config --cflags --libs tessel) \
    -o "$work/consumer-pkgconfig"
"$work/consumer-pkgconfig"

# The help file from libtessel-doc, registered in Qt Assistant as the README says, on a profile of
# its own. Assistant sets up a profile on its first start only; registering before that fails.
apt-get install -y -q --no-install-recommends assistant-qt6 libqt6sql6-sqlite >/dev/null
assistant=/usr/lib/qt6/bin/assistant
profile=$(mktemp -d)
HOME=$profile QT_QPA_PLATFORM=offscreen timeout 5 "$assistant" >/dev/null 2>&1 || true
HOME=$profile QT_QPA_PLATFORM=offscreen "$assistant" -register /usr/share/qt6/doc/tessel.qch
# Unregistering finds the file by its namespace in the profile's list, or fails.
HOME=$profile QT_QPA_PLATFORM=offscreen "$assistant" -unregister /usr/share/qt6/doc/tessel.qch
echo "packages: ok"
