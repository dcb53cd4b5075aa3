#!/usr/bin/env python3
"""What scripts/tidy hands clang-tidy: a compile database it can read, the units that check the
chosen files, and the filter that keeps the report to those files.

    tidy_units.py database <native compile_commands.json> <copy to write>
    tidy_units.py units <compile_commands.json> <file>...
    tidy_units.py line-filter <file>...
"""
import json
import os
import re
import sys

# Options GCC knows and clang-tidy does not.
GCC_ONLY_OPTIONS = re.compile(r" -fvect-cost-model=\S+")


def write_database(native, copy):
    """The native build's compile commands without the options only GCC knows."""
    with open(native, encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        entry["command"] = GCC_ONLY_OPTIONS.sub("", entry["command"])
    with open(copy, "w", encoding="utf-8") as f:
        json.dump(entries, f, indent=0)


def read_text(name, cache):
    if name not in cache:
        try:
            with open(name, encoding="utf-8") as f:
                cache[name] = f.read()
        except OSError:
            cache[name] = ""
    return cache[name]


def units(database, files):
    """A source stands for itself; a header is checked through a source of the build that includes
    it, so that it sees the definitions its target gives, or on its own when none does."""
    root = os.getcwd()
    with open(database, encoding="utf-8") as f:
        sources = sorted({os.path.relpath(entry["file"], root) for entry in json.load(f)})
    texts = {}
    chosen = set()
    for name in files:
        if name.endswith(".h"):
            include = f'#include "{name}"'
            includer = next((s for s in sources if include in read_text(s, texts)), None)
            chosen.add(includer or name)
        elif name in sources:
            chosen.add(name)
        else:
            # Built only by another preset (the fuzzers): the native build has no flags for it.
            print(f"tidy: {name} is not in the native build; not checked", file=sys.stderr)
    return sorted(chosen)


def line_filter(files):
    """clang-tidy's --line-filter: every line of the chosen files, and nothing else."""
    return json.dumps([{"name": "/" + name} for name in files])


def main(argv):
    if len(argv) == 3 and argv[0] == "database":
        write_database(argv[1], argv[2])
    elif len(argv) >= 2 and argv[0] == "units":
        print("\n".join(units(argv[1], argv[2:])))
    elif argv and argv[0] == "line-filter":
        print(line_filter(argv[1:]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
