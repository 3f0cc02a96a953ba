#!/usr/bin/python3
"""Draws the installable page's icons from the scalable icon with rsvg-convert, then keeps
them small: 16 colours (with their transparency) look the same as the full drawing here.

Usage: icons.py RSVG_CONVERT SVG FOLDER NAME:SIZE[:BACKGROUND]..."""

import subprocess
import sys
import tempfile

from PIL import Image


def main(rsvg_convert, svg, folder, icons):
    for icon in icons:
        name, size, *background = icon.split(":")
        with tempfile.NamedTemporaryFile(suffix=".png") as drawn:
            command = [rsvg_convert, "-w", size, "-h", size, "-o", drawn.name, svg]
            if background:
                command[1:1] = ["-b", background[0]]
            subprocess.run(command, check=True)
            with Image.open(drawn.name) as image:
                image.load()
                few = image.quantize(colors=16, method=Image.Quantize.FASTOCTREE)
                few.save(f"{folder}/{name}", optimize=True)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
