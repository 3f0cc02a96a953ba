#!/usr/bin/python3
"""Copies a file of the page's surround (.html, .js, .css) without its comments and the
indentation of its lines: what the browser needs of it, no more. The sources keep their
comments.

Usage: strip.py IN OUT
Whole-line // comments go from scripts (inline ones too), /* */ comments from style sheets
and scripts (inline ones too), <!-- --> comments from the page.
"""

import re
import sys


def strip(text, kind):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    if kind == "html":
        text = re.sub(r"<!--.*?-->", "", text, flags=re.S)
    lines = []
    for line in text.splitlines():
        line = line.strip()
        if not line or (kind in ("js", "html") and line.startswith("//")):
            continue
        lines.append(line)
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    source, target = argv
    kind = source.rsplit(".", 1)[-1]
    with open(source, encoding="utf-8") as file:
        text = file.read()
    with open(target, "w", encoding="utf-8") as file:
        file.write(strip(text, kind))


if __name__ == "__main__":
    main(sys.argv[1:])
