#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Usage: check-exported-symbols.sh LIBRARY HEADER_LIST
# Fails, naming each offender, when LIBRARY exports a dynamic symbol that is not public API: every
# symbol must belong to a class or namespace defined in one of the headers listed (one path a line)
# in HEADER_LIST, be a free function declared there, or belong to Qt or the C++ library.
set -euo pipefail
lib=$1
mapfile -t headers < "$2"

# Classes, structs and namespaces the headers define (forward declarations do not count).
declare -A public
while read -r n; do public[$n]=1; done < <(sed -nE \
    's/^[[:space:]]*(class|struct|namespace)[[:space:]]+(TESSEL_EXPORT[[:space:]]+)?([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*(final)?[[:space:]]*($|[:{]).*/\3/p' \
    "${headers[@]}")
is_public() { [ -n "${public[$1]:-}" ]; }
declared_function() { grep -qE "(^|[^A-Za-z0-9_])$1[[:space:]]*\\(" "${headers[@]}"; }

mapfile -t mangled < <(nm -D --defined-only "$lib" | awk '$2 != "A" { print $3 }')
mapfile -t demangled < <(printf '%s\n' "${mangled[@]}" | c++filt)
bad=0
for i in "${!mangled[@]}"; do
    # The sanitizers' own bookkeeping, in instrumented builds.
    [[ ${mangled[$i]} == __odr_asan* || ${mangled[$i]} == __asan* || ${mangled[$i]} == __ubsan* ]] && continue
    full=${demangled[$i]}
    name=${full#construction }
    for p in "vtable for " "typeinfo name for " "typeinfo for " "VTT for " "guard variable for " \
             "non-virtual thunk to " "virtual thunk to " "covariant return thunk to "; do
        name=${name#"$p"}
    done
    head=${name%%[^A-Za-z0-9_]*}
    case $head in
    Q*|std)
        # Qt's and the C++ library's own: meta-type glue over our types, which Qt keeps once per
        # process through these symbols, and inline members that unoptimised builds emit.
        continue ;;
    operator)
        # A free operator is API when it takes one of the public types.
        args=${name#*(}
        ok=0
        for w in ${args//[^A-Za-z0-9_]/ }; do
            if is_public "$w"; then ok=1; break; fi
        done
        [ $ok = 1 ] && continue ;;
    *)
        if is_public "$head"; then continue; fi
        if [ "$name" = "$head" ] || [[ $name == "$head("* ]]; then
            if [[ $head == [vV]* ]] && declared_function "$head"; then continue; fi
        fi ;;
    esac
    echo "not public API: $full (${mangled[$i]})"
    bad=1
done

if [ $bad = 0 ]; then
    echo "${#mangled[@]} exported symbols, all public API"
fi
exit $bad
