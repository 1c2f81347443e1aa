#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The tool's contract: exit 0 on success, 1 on failure, 2 on bad usage with a one-line error.
set -u
tessel=$1
fails=0
expect() { # expect STATUS PATTERN ARGS...: exit status and a line of stdout+stderr
    local status=$1 pattern=$2; shift 2
    local output rc
    output=$("$tessel" "$@" 2>&1); rc=$?
    if [ "$rc" != "$status" ]; then
        echo "FAIL: tessel $* exited $rc, expected $status"; echo "$output" | head -5; fails=$((fails + 1))
    elif [ -n "$pattern" ] && ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAIL: tessel $*: no line matching '$pattern'"; echo "$output" | head -5; fails=$((fails + 1))
    fi
}
expect 0 '6\.4\.0' --version
expect 0 '^Usage: tessel' --help
expect 2 '^tessel: no command given' 
expect 2 '^tessel: unknown command "nope"' nope
expect 2 '^tessel: .*unknown-option' job --unknown-option
expect 2 '^tessel: bad --steps value "x"' job --steps x
expect 1 'result: error 100' job --steps 2 --fail
expect 0 '^Counting: 100% 3/3 items, done in 0:00$' job --steps 3
expect 0 '' platform
HALO_PLATFORM=':a::b:' expect 0 '^b$' platform
expect 0 '^== Jobs \(VJob, ' tour
expect 1 '^tessel: unterminated quote' split "a 'b"
expect 1 '^tessel: shell meta-character' split --reject-meta 'a|b'
expect 0 "^cat 'a b'$" expand --shell -m 'f=a b' 'cat %f'
expect 1 '^tessel: cannot expand safely' expand --shell -m 'f=$(id)' $'cat <<EOF\n%f\n'
expect 1 '^tessel: cannot expand safely' expand --shell -m "f=it's" "echo \$'%f'"

# The generated completion completes commands and each command's own options.
complete_words() { # complete_words WORD...: what the completion offers for the last word
    ( source <("$tessel" --bash-completion) || exit 1
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessel; echo "${COMPREPLY[*]}" )
}
[ "$(complete_words tessel mem)" = meminfo ] || { echo "FAIL: completing 'mem'"; fails=$((fails + 1)); }
[ "$(complete_words tessel ps --j)" = --json ] || { echo "FAIL: completing 'ps --j'"; fails=$((fails + 1)); }
[ "$(complete_words tessel format --pre)" = "--precision --prefix" ] \
    || { echo "FAIL: completing 'format --pre'"; fails=$((fails + 1)); }
# The man page is well-formed roff, when groff is there to say so.
if command -v groff >/dev/null; then
    warnings=$("$tessel" --man | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || { echo "FAIL: man page: $warnings"; fails=$((fails + 1)); }
fi
[ "$fails" = 0 ] && echo "tool: all checks passed"
exit $((fails > 0))
