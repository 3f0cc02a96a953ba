#!/usr/bin/python3
"""Writes the characters the game's own message boxes can show, as code point ranges for the
glyph baker (20-21,28-29,...): every character of the string literals in the given C++
sources (outside comments and #include lines: the game's messages, the generated header with
the makers' address, the box's own with its button), of the given texts, and the digits and the minus sign of the
numbers a message can hold (the score).

Usage: box_chars.py OUT (--source FILE | --text TEXT | --skip LITERAL)...
(--skip: a string literal of the sources that is never drawn, a font's name.)
The page draws any other character from the larger file of every printable ASCII character.
"""

import sys

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def literals(code):
    """The contents of the string literals in C++ source text."""
    found, at = [], 0
    at_line_start = True
    while at < len(code):
        char = code[at]
        if code.startswith("//", at):
            at = code.find("\n", at)
            at = len(code) if at < 0 else at
            continue
        if code.startswith("/*", at):
            end = code.find("*/", at + 2)
            if end < 0:
                raise ValueError("an unterminated comment")
            at = end + 2
            continue
        if at_line_start and char == "#":
            at = code.find("\n", at)
            at = len(code) if at < 0 else at
            continue
        if char in "\"'":
            if char == '"' and at > 0 and code[at - 1] == "R":
                raise ValueError("raw string literals are not read")
            text, at = [], at + 1
            while code[at] != char:
                if code[at] == "\n":
                    raise ValueError("an unterminated literal")
                if code[at] == "\\":
                    escape = code[at + 1]
                    if escape not in ESCAPES:
                        raise ValueError(f"the escape \\{escape} is not read")
                    text.append(ESCAPES[escape])
                    at += 2
                else:
                    text.append(code[at])
                    at += 1
            at += 1
            if char == '"':
                found.append("".join(text))
            at_line_start = False
            continue
        if char == "\n":
            at_line_start = True
        elif not char.isspace():
            at_line_start = False
        at += 1
    return found


def ranges(points):
    spans = []
    for point in sorted(points):
        if spans and spans[-1][1] + 1 == point:
            spans[-1][1] = point
        else:
            spans.append([point, point])
    return ",".join(f"{first:X}" if first == last else f"{first:X}-{last:X}"
                    for first, last in spans)


def main(argv):
    if len(argv) < 3 or len(argv) % 2 != 1:
        sys.exit(__doc__)
    out, texts, skipped = argv[0], ["0123456789-"], set()
    for option, value in zip(argv[1::2], argv[2::2]):
        if option == "--source":
            with open(value, encoding="utf-8") as source:
                texts.extend(literals(source.read()))
        elif option == "--text":
            texts.append(value)
        elif option == "--skip":
            skipped.add(value)
        else:
            sys.exit(__doc__)
    texts = [text for text in texts if text not in skipped]
    points = {ord(char) for text in texts for char in text}
    outside = sorted(point for point in points if point < 0x20 and point not in (0x0A, 0x0D) or point > 0x7E)
    if outside:
        sys.exit(f"box_chars.py: the messages hold characters that are not printable ASCII: "
                 f"{', '.join(f'U+{point:04X}' for point in outside)}")
    points -= {0x0A, 0x0D}  # line breaks break the line; they are not drawn
    with open(out, "w", encoding="ascii") as written:
        written.write(ranges(points) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
