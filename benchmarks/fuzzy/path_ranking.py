#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""How often the top candidate of `tessel fuzzy` is the file a person meant, side by side with
`fzf --filter` (its default scheme and its path scheme).

Usage: path_ranking.py TESSEL [PATHS-FILE] [--count N] [--seed S] [--show] [--no-paths-option]

--no-paths-option runs TESSEL without "--paths", for a build that does not have it.

The candidates are the paths of `find /usr` (or PATHS-FILE). The patterns are made from real file
names among them, the way a person looks for a file: files are drawn at random (fixed seed) from
those whose name occurs once in the list, and for each one a pattern is typed in one of three
ways, taking turns:
  name      the name without its extension, lower case, punctuation left out ("libfoocore")
  start     the start of that, as long as it takes to be unique among all the file names
  inner     the same from the second word of the name on (for names of several words)
A pattern counts only if it occurs contiguously (ignoring case and punctuation) in the name of no
other file: then the file meant is unambiguous. A hit is a top line equal to the file's path.
"""

import os
import random
import re
import subprocess
import sys


def normalise(text):
    return re.sub(r"[^0-9a-z]", "", text.lower())


def words(stem):
    # Words of a file name: split at punctuation and at camel-case humps.
    parts = []
    for chunk in re.split(r"[^0-9A-Za-z]+", stem):
        parts += re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+", chunk)
    return [p for p in parts if p]


def unique_prefix(text, names, minimum=4):
    for n in range(minimum, len(text) + 1):
        fragment = text[:n]
        if sum(1 for name in names if fragment in name) == 1:
            return fragment
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    options = sys.argv[1:]
    count = 48
    seed = 17
    show = "--show" in options
    for i, a in enumerate(options):
        if a == "--count":
            count = int(options[i + 1])
        if a == "--seed":
            seed = int(options[i + 1])
    if not args:
        print(__doc__)
        return 2
    tessel = args[0]
    paths_file = args[1] if len(args) > 1 and not args[1].isdigit() else "/tmp/path_ranking_paths.txt"
    if not os.path.exists(paths_file):
        with open(paths_file, "w") as out:
            subprocess.run(["find", "/usr"], stdout=out, stderr=subprocess.DEVNULL)
    with open(paths_file) as f:
        paths = [line.rstrip("\n") for line in f if line.strip()]

    basenames = [os.path.basename(p) for p in paths]
    counts = {}
    for b in basenames:
        counts[b] = counts.get(b, 0) + 1
    normalised_names = [normalise(b) for b in basenames]
    files = [p for p in paths if counts[os.path.basename(p)] == 1 and os.path.isfile(p)
             and len(normalise(os.path.basename(p).split(".")[0])) >= 5]
    rng = random.Random(seed)
    rng.shuffle(files)

    cases = []
    kinds = ["name", "start", "inner"]
    turn = 0
    for path in files:
        if len(cases) == count:
            break
        stem = os.path.basename(path).split(".")[0]
        kind = kinds[turn % len(kinds)]
        pattern = None
        if kind == "name":
            pattern = normalise(stem)
            if sum(1 for name in normalised_names if pattern in name) != 1:
                pattern = None
        elif kind == "start":
            pattern = unique_prefix(normalise(stem), normalised_names)
        else:
            w = words(stem)
            if len(w) >= 2:
                pattern = unique_prefix(normalise("".join(w[1:])), normalised_names)
        if not pattern:
            continue
        turn += 1
        cases.append((kind, pattern, path))

    def top(command, pattern):
        with open(paths_file, "rb") as f:
            out = subprocess.run(command + [pattern], stdin=f, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout
        line = out.split(b"\n", 1)[0]
        return line.decode("utf-8", "replace")

    tools = [
        ("tessel fuzzy", [tessel, "fuzzy"] + ([] if "--no-paths-option" in options else ["--paths"])),
        ("fzf --filter", ["fzf", "--filter"]),
        ("fzf --scheme=path --filter", ["fzf", "--scheme=path", "--filter"]),
    ]
    hits = {name: 0 for name, _ in tools}
    for kind, pattern, path in cases:
        row = []
        for name, command in tools:
            t = top(command, pattern)
            ok = t == path
            hits[name] += ok
            row.append(("+" if ok else "-") + " " + t)
        if show:
            print(f"{kind:6} {pattern:24} {path}")
            for (name, _), r in zip(tools, row):
                print(f"        {name:28} {r}")
    print(f"{len(cases)} patterns from {len(paths)} paths (seed {seed}):")
    for name, _ in tools:
        print(f"  {name:28} top candidate is the file meant in {hits[name]:3} "
              f"({100.0 * hits[name] / max(1, len(cases)):.0f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
