#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Usage: autotest-map.sh BASE_MAP OUTPUT HEADER...
# The library's sources are compiled once, with the internals that tests reach (TESSEL_AUTOTEST_EXPORT)
# visible. The installed library is linked with BASE_MAP plus local patterns for each such class,
# function and variable declared in the HEADERs, written to OUTPUT; the autotest build uses BASE_MAP.
# Patterns are on mangled names: the length prefixes make them match one name exactly.
set -euo pipefail
base=$1
out=$2
shift 2

patterns=$(awk '
function mangle(name,   s, i) {
    s = ""
    for (i = 1; i <= depth; i++) s = s length(ns[i]) ns[i]
    return s length(name) name
}
/^namespace [A-Za-z_][A-Za-z0-9_]* *\{/ { ns[++depth] = $2; next }
/^\} *\/\/ *namespace/ { if (depth > 0) depth--; next }
/TESSEL_AUTOTEST_EXPORT/ && !/#define/ {
    line = $0
    if (match(line, /(class|struct)[ \t]+TESSEL_AUTOTEST_EXPORT[ \t]+(alignas\([^)]*\)[ \t]+)?[A-Za-z_][A-Za-z0-9_]*/)) {
        decl = substr(line, RSTART, RLENGTH)
        n = split(decl, w, /[ \t]+/)
        q = mangle(w[n])
        t = depth > 0 ? "N" q "E" : q
        printf "    _ZN%s*; _ZNK%s*; _ZZN%s*; _ZZNK%s*; _ZGVZN%s*; _ZGVZNK%s*;\n", q, q, q, q, q, q
        printf "    _ZTV%s; _ZTI%s; _ZTS%s; _ZT[hv]*_N%s*; _ZT[hv]*_NK%s*;\n", t, t, t, q, q
        next
    }
    if (match(line, /\(\*[A-Za-z_][A-Za-z0-9_]*\)/)) {
        # a function pointer variable
        name = substr(line, RSTART + 2, RLENGTH - 3)
    } else {
        # template arguments first: "std::function<qint64()> &name(" names name, not qint64
        while (gsub(/<[^<>]*>/, "", line)) ;
        sub(/\(.*/, "", line)
        n = split(line, w, /[^A-Za-z0-9_]+/)
        name = w[n]
        if (name == "") name = w[n - 1]
    }
    if (depth > 0)
        printf "    _ZN%sE*;\n", mangle(name)
    else
        printf "    %s; _Z%d%s*;\n", name, length(name), name
}' "$@")

tmp=$out.tmp
sed '/^};/,$d' "$base" > "$tmp"
{
    echo "    /* internals exported only to tests */"
    echo "$patterns"
    sed -n '/^};/,$p' "$base"
} >> "$tmp"
mv "$tmp" "$out"
