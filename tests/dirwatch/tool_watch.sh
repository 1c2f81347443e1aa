#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# `tessel watch` on a tree that grows: one set-up line on stderr, then every new path reported in
# the form of the root given (relative here), under each method.
set -u
tessel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fails=0
for method in inotify stat qfswatch; do
    rm -rf w out err && mkdir w
    VDIRWATCH_POLLINTERVAL=50 "$tessel" watch w --recursive --files --method "$method" >out 2>err &
    pid=$!
    for _ in $(seq 100); do [ -s err ] && break; sleep 0.1; done
    if ! grep -qE '^tessel: watching 1 path with ' err || [ "$(wc -l <err)" != 1 ]; then
        echo "FAIL ($method): set-up line: $(cat err)"; fails=$((fails + 1))
    fi
    mkdir -p w/new/deep && echo x >w/new/deep/f
    expected=$'created w/new\ncreated w/new/deep\ncreated w/new/deep/f'
    for _ in $(seq 100); do
        [ "$(grep '^created' out | sort)" = "$expected" ] && break; sleep 0.1
    done
    if [ "$(grep '^created' out | sort)" != "$expected" ]; then
        echo "FAIL ($method): got:"; cat out; fails=$((fails + 1))
    fi
    kill "$pid"; wait "$pid" 2>/dev/null
done
[ "$fails" = 0 ] && echo "tool_watch: all checks passed"
exit $((fails > 0))
