# SPDX-License-Identifier: LGPL-2.1-or-later
# Splits every line of a file with shlex.split and reports the time spent splitting (not reading).
import shlex
import sys
import time

with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.read().split("\n")[:-1]
start = time.perf_counter()
words = 0
for line in lines:
    words += len(shlex.split(line))
elapsed = time.perf_counter() - start
print(f"{elapsed:.6f} {words}")
