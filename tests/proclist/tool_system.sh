#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The system, run and user subcommands of the tool: output shapes and exit statuses (0 ok,
# 1 failure, 2 usage).
set -u
tessel=$1
fails=0
tmp=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
expect() { # expect STATUS PATTERN ARGS...
    local status=$1 pattern=$2; shift 2
    local output rc
    output=$("$tessel" "$@" 2>&1); rc=$?
    if [ "$rc" != "$status" ]; then
        fail "tessel $* exited $rc, expected $status"; echo "$output" | head -5
    elif [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$output"; then
        fail "tessel $*: no line matching '$pattern'"; echo "$output" | head -5
    fi
}

expect 0 "^ +$$ +$(id -un) +bash " ps --pid $$
expect 0 '"pid": '"$$"',' ps --pid $$ --json
expect 0 '^ +1 ' ps
expect 2 '^tessel: bad --pid value "x"' ps --pid x
expect 1 '^tessel: no process with pid 4194305' ps --pid 4194305

touch "$tmp/held"
sleep 1000 < "$tmp/held" & pids+=($!)
for _ in $(seq 100); do [ "$(cat /proc/${pids[0]}/comm 2>/dev/null)" = sleep ] && break; sleep 0.1; done
expect 0 "^${pids[0]} sleep sleep 1000$" lsof "$tmp"
expect 1 "^tessel: cannot examine \"$tmp/nowhere\": no such file or directory$" lsof "$tmp/nowhere"
output=$(PATH=/nonexistent "$tessel" lsof "$tmp" 2>&1); rc=$?
[ "$rc" = 1 ] && [ "$output" = "tessel: cannot list the open files in \"$tmp\": Could not find lsof executable in PATH: /nonexistent" ] \
    || fail "lsof without lsof in PATH: $rc $output"
expect 2 '^tessel: lsof takes one directory' lsof
# Directories whose names look like lsof options, given relative to the current directory.
for name in -x +y; do
    mkdir "$tmp/$name" && touch "$tmp/$name/held"
    sleep 1002 < "$tmp/$name/held" & pids+=($!)
    for _ in $(seq 100); do [ "$(cat /proc/$!/comm 2>/dev/null)" = sleep ] && break; sleep 0.1; done
    output=$(cd "$tmp" && "$tessel" lsof -- "$name" 2>&1); rc=$?
    [ "$rc" = 0 ] && grep -qE "^$! sleep sleep 1002$" <<<"$output" || fail "lsof -- $name: $rc $output"
done

# A time-out ends the command's whole process group, not only the shell.
expect 124 'timed out after 300 ms' run --timeout 300 "sleep 31 & echo \$! > '$tmp/bg'; sleep 5"
bg=$(cat "$tmp/bg"); pids+=("$bg")
gone() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" = Z ]; }
for _ in $(seq 50); do gone "$bg" && break; sleep 0.1; done
gone "$bg" || fail "run --timeout left $bg running"
expect 0 '^hello$' run --timeout 5000 'echo hello'
expect 3 '' run --timeout 5000 'exit 3'

# Only plain digits are a user id.
expect 0 '^login: root$' user 0
expect 1 '^tessel: no such user " 0"$' user " 0"
expect 1 '^tessel: no such user "\+0"$' user +0

printf 'NAME="My OS"\nID_LIKE="a b"\nFOO=bar\n' > "$tmp/os-release"
expect 0 '^NAME=My OS$' os-release "$tmp/os-release"
expect 0 '^ID_LIKE=a b$' os-release "$tmp/os-release"
expect 0 '^FOO=bar$' os-release "$tmp/os-release"
expect 0 '^PRETTY_NAME=.+' os-release
expect 1 '^tessel: cannot read' os-release "$tmp/missing"

expect 0 '^Total physical: +[1-9][0-9]* bytes \([0-9.]+ [KMGT]iB\)$' meminfo

"$tessel" signals usr1 SIGUSR2 --count 2 > "$tmp/signals" 2>&1 & sigpid=$!; pids+=($sigpid)
for _ in $(seq 100); do grep -q '^Waiting' "$tmp/signals" && break; sleep 0.1; done
kill -USR1 $sigpid; kill -USR2 $sigpid
wait $sigpid; rc=$?
[ "$rc" = 0 ] || fail "signals exited $rc"
expected=$(printf 'Waiting for SIGUSR1, SIGUSR2 in process %s\nReceived SIGUSR1 (10)\nReceived SIGUSR2 (12)' $sigpid)
[ "$(cat "$tmp/signals")" = "$expected" ] || { fail "signals printed:"; cat "$tmp/signals"; }
expect 2 '^tessel: unknown signal "NOPE"' signals NOPE
expect 2 '^tessel: SIGKILL cannot be caught' signals 9
expect 2 '^tessel: bad --count value "0"' signals USR1 --count 0

expect 0 "^This tool: pid [0-9]+, name tessel, user $(id -un), command " tour
expect 0 '^Operating system: ' tour
[ "$fails" = 0 ] && echo "tool system commands: all checks passed"
exit $((fails > 0))
