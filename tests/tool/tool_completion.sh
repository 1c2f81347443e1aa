#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The generated bash completion offers what the tool takes: commands, a command's verbs at their
# place, a verb's own options, an option's values (each accepted by the command), and file names
# only where the command takes files.
# Usage: tool_completion.sh TESSEL
tessel=${1:?usage: tool_completion.sh TESSEL}
fails=0
# shellcheck disable=SC1090
source <("$tessel" --bash-completion)

offers() { # offers "WORDS..." -> COMPREPLY for completing the last word
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tessel
    printf '%s\n' "${COMPREPLY[@]}"
}
expect() { # expect "LINE" has|lacks WORD...
    local line=$1 mode=$2; shift 2
    local got; got=$(offers "$line")
    for w in "$@"; do
        if [ "$mode" = has ] && ! grep -qxF -- "$w" <<<"$got"; then
            echo "FAIL: completing '$line' does not offer $w"; echo "$got" | head -5; fails=$((fails + 1))
        elif [ "$mode" = lacks ] && grep -qxF -- "$w" <<<"$got"; then
            echo "FAIL: completing '$line' offers $w"; fails=$((fails + 1))
        fi
    done
}

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work" && touch afile

expect "tessel fo" has format
expect "tessel format " has size duration datetime
expect "tessel format " lacks afile
expect "tessel format size --" has --dialect --precision --locale
expect "tessel format size --" lacks --ms --places --format
expect "tessel format duration --" has --ms --initial
expect "tessel format size 1 --dialect " has iec jedec metric default
expect "tessel watch --method " has inotify stat qfswatch
expect "tessel cache mycache " has put get stats
expect "tessel backup a" has afile
expect "tessel random " lacks afile

# Every value the completion offers is one the command accepts.
for v in $(offers "tessel format size 1 --dialect "); do
    "$tessel" format size 1024 --dialect "$v" >/dev/null 2>&1 || { echo "FAIL: --dialect $v refused"; fails=$((fails + 1)); }
done
for v in $(offers "tessel format date x --format "); do
    "$tessel" format date 2024-01-01 --format "$v" >/dev/null 2>&1 || { echo "FAIL: --format $v refused"; fails=$((fails + 1)); }
done
for v in $(offers "tessel format value 1 --prefix "); do
    "$tessel" format value 1 --unit m --prefix "$v" >/dev/null 2>&1 || { echo "FAIL: --prefix $v refused"; fails=$((fails + 1)); }
done
for v in $(offers "tessel watch --method "); do
    timeout 1 "$tessel" watch --method "$v" --count 1 "$work" >/dev/null 2>&1
    [ $? = 124 ] || { echo "FAIL: watch --method $v did not start"; fails=$((fails + 1)); }
done
for v in $(offers "tessel format "); do
    "$tessel" format "$v" --help >/dev/null 2>&1 || { echo "FAIL: format $v --help failed"; fails=$((fails + 1)); }
done

if [ "$fails" != 0 ]; then echo "$fails failure(s)"; exit 1; fi
echo "completion: all checks passed"
