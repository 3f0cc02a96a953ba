#!/usr/bin/python3
"""Runs the program's link and fails it when binaryen says that Asyncify's set names a
function the program does not have: the set was found in a first link, and a name it has that
the second link lacks means the two links made different programs, so the set may miss a
function of this one.

Usage: link_checked.py COMMAND..."""

import os
import subprocess
import sys

MISSING = "onlylist contained a non-existing function name"


def main(command):
    link = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          check=False)
    sys.stdout.write(link.stdout)
    if link.returncode != 0:
        return link.returncode
    missing = [line for line in link.stdout.splitlines() if MISSING in line]
    if missing:
        sys.stderr.write("link_checked: Asyncify's set names functions this link does not have "
                         "(the first link made another program):\n" + "\n".join(missing) + "\n")
        # No program is left behind that the next build would take as linked.
        if "-o" in command[:-1]:
            output = command[command.index("-o") + 1]
            for path in (output, os.path.splitext(output)[0] + ".wasm"):
                if os.path.exists(path):
                    os.remove(path)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__.splitlines()[-1])
    sys.exit(main(sys.argv[1:]))
