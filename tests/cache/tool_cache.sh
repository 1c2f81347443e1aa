#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# tessel cache: remove, and clear reporting a cache it could not clear.
set -u
tessel=$1
fails=0
export XDG_CACHE_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT
name=tool-cache-$$
expect() { # expect STATUS PATTERN ARGS...
    local status=$1 pattern=$2; shift 2
    local output rc
    output=$("$tessel" "$@" 2>&1 </dev/null); rc=$?
    if [ "$rc" != "$status" ]; then
        echo "FAIL: tessel $* exited $rc, expected $status"; echo "$output" | head -5; fails=$((fails + 1))
    elif [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAIL: tessel $*: no line matching '$pattern'"; echo "$output" | head -5; fails=$((fails + 1))
    fi
}
put32() { # put32 FILE OFFSET VALUE: a little-endian 32-bit word
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) \
        $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

echo stale | "$tessel" cache "$name" put key || { echo "FAIL: put"; fails=$((fails + 1)); }
expect 0 '' cache "$name" remove key
expect 1 'is not in cache' cache "$name" remove key
expect 1 'is not in cache' cache "$name" get key
expect 2 '^tessel: .*remove takes a key' cache "$name" remove
# The generation moves on when the cache is cleared.
before=$("$tessel" cache "$name" stats --json </dev/null 2>/dev/null | grep -oE '"generation": *[0-9]+' | grep -oE '[0-9]+$')
expect 0 '' cache "$name" clear
after=$("$tessel" cache "$name" stats --json </dev/null 2>/dev/null | grep -oE '"generation": *[0-9]+' | grep -oE '[0-9]+$')
if [ -z "$before" ] || [ "$before" = "$after" ]; then
    echo "FAIL: stats --json generation '$before' -> '$after' across clear"; fails=$((fails + 1))
fi
expect 0 '^Generation: [0-9]+$' cache "$name" stats

# A spin lock held by a live process (this shell): clear cannot have the lock and says so.
file=$XDG_CACHE_HOME/$name.vcache
put32 "$file" 72 $((17 << 8 | 3)) # a spin lock, format 17
put32 "$file" 8 1
put32 "$file" 132 $$
expect 1 'could not clear' cache "$name" clear
put32 "$file" 8 0
put32 "$file" 132 0
expect 0 '' cache "$name" clear
expect 0 '' cache "$name" delete

[ "$fails" = 0 ] && echo "tool cache: all checks passed"
exit $((fails > 0))
