#!/usr/bin/python3
"""The functions of a WebAssembly program by size, from its name section: the page's first
link keeps the names (build-web/cmake/platform/web/names/swivlet_names.wasm, linked with
--profiling-funcs), as does any link with --profiling-funcs.

Usage: wasm_functions.py WASM [--vs OTHER] [--top N]
Prints the bytes of every function's body, largest first, and their sum; with --vs, what
each function weighs in OTHER and in WASM, largest growth first.
"""

import argparse
import collections
import os
import sys

# The page's build reads its programs with the same LEB128 reader.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform",
                                "web"))
from wait_set import leb  # noqa: E402


def skip_limits(data, at):
    flags, at = leb(data, at)
    _, at = leb(data, at)
    if flags & 1:
        _, at = leb(data, at)
    return at


def functions(path):
    """The bytes of each function's body by name (summed over functions of one name)."""
    data = open(path, "rb").read()
    at, imported, bodies, names = 8, 0, [], {}
    while at < len(data):
        section, at = data[at], at + 1
        size, at = leb(data, at)
        end = at + size
        if section == 2:  # imports: function indices start after the imported functions
            count, p = leb(data, at)
            for _ in range(count):
                for _ in range(2):
                    length, p = leb(data, p)
                    p += length
                kind, p = data[p], p + 1
                if kind == 0:
                    _, p = leb(data, p)
                    imported += 1
                elif kind == 1:
                    p = skip_limits(data, p + 1)
                elif kind == 2:
                    p = skip_limits(data, p)
                else:
                    p += 2
        elif section == 10:  # code
            count, p = leb(data, at)
            for _ in range(count):
                length, body = leb(data, p)
                bodies.append(length + body - p)
                p = body + length
        elif section == 0:
            length, p = leb(data, at)
            if data[p:p + length] == b"name":
                p += length
                while p < end:
                    kind, p = data[p], p + 1
                    length, p = leb(data, p)
                    if kind == 1:  # function names
                        count, q = leb(data, p)
                        for _ in range(count):
                            index, q = leb(data, q)
                            size, q = leb(data, q)
                            names[index] = data[q:q + size].decode("utf-8", "replace")
                            q += size
                    p += length
        at = end
    sizes = collections.Counter()
    for i, size in enumerate(bodies):
        sizes[names.get(imported + i, f"(function {imported + i})")] += size
    return sizes


def main():
    arguments = argparse.ArgumentParser(description=__doc__,
                                        formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("wasm")
    arguments.add_argument("--vs")
    arguments.add_argument("--top", type=int, default=40)
    options = arguments.parse_args()
    sizes = functions(options.wasm)
    if not options.vs:
        print(f"{sum(sizes.values())}\tin {len(sizes)} functions")
        for name, size in sizes.most_common(options.top):
            print(f"{size}\t{name}")
        return
    other = functions(options.vs)
    print(f"{sum(other.values())} -> {sum(sizes.values())}\tin all")
    rows = sorted(((sizes[n] - other[n], other[n], sizes[n], n) for n in set(sizes) | set(other)),
                  reverse=True)
    for growth, before, after, name in rows[:options.top]:
        print(f"{growth:+}\t{before} -> {after}\t{name}")


if __name__ == "__main__":
    main()
