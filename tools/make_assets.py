#!/usr/bin/python3
# Draws Swivlet's artwork: the four title backdrops assets/picture1-4.gif, the window icon
# assets/swivlet.ico and the desktop icons: assets/icons/swivlet.svg, and
# assets/icons/swivlet-*.png (32 px: the window icon's own pixels; 48 to 256 px: the SVG
# drawn by rsvg-convert, from librsvg2-bin).
# Run: /usr/bin/python3 tools/make_assets.py [output dir]   (default: assets/ beside tools/)
"""Deterministic artwork generator for Swivlet.

Needs Debian's python3 with python3-pil and python3-numpy, the DejaVu fonts
(fonts-dejavu-core, fonts-dejavu-extra) and rsvg-convert (librsvg2-bin).  Every run writes
byte-identical files.
"""

import os
import struct
import subprocess
import sys

try:
    import numpy as np
    from PIL import Image, ImageDraw, ImageFont
except ImportError as exc:  # pragma: no cover - depends on the machine
    sys.exit("make_assets.py: needs python3-pil and python3-numpy (%s)" % exc)

FONT_DIR = "/usr/share/fonts/truetype/dejavu"

PIC_W, PIC_H = 177, 97   # backdrop size; the window shows the top 96 rows
SS = 4                   # backdrops are painted at 4x and box-filtered down


# ---------------------------------------------------------------------------
# GIF writing: header, screen descriptor, 256-entry global table, one image
# descriptor, LZW data, trailer.  No extension blocks.
# ---------------------------------------------------------------------------

def lzw_compress(indices, min_code_size=8):
    """Variable-width GIF LZW, 9..12 bit codes, clear code when the table fills."""
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nacc = 0

    def emit(code, width):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += width
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    width = min_code_size + 1
    table = {}
    next_code = eoi + 1
    emit(clear, width)
    prefix = indices[0]
    for c in indices[1:]:
        key = (prefix << 8) | c
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        # The decoder learns this entry one code later, but it widens its
        # codes as soon as the entry number needs the extra bit; do the same.
        table[key] = next_code
        if next_code == (1 << width) and width < 12:
            width += 1
        next_code += 1
        if next_code == 4096:
            emit(clear, width)
            table = {}
            width = min_code_size + 1
            next_code = eoi + 1
        prefix = c
    emit(prefix, width)
    # Reading that last code makes the decoder add one more entry, which may
    # widen the end code.
    if next_code == (1 << width) and width < 12:
        width += 1
    emit(eoi, width)
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(width, height, palette, indices):
    """palette: list of exactly 256 (r, g, b); indices: row-major list of ints."""
    assert len(palette) == 256 and len(indices) == width * height
    data = bytearray(b"GIF89a")
    # Global colour table present, 8 bits of colour resolution, 2^(7+1) entries.
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(8)
    lzw = lzw_compress(indices, 8)
    for i in range(0, len(lzw), 255):
        chunk = lzw[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data.append(0)
    data.append(0x3B)
    return bytes(data)


def write_gif(path, rgb):
    """Quantise an RGB uint8 array to 256 colours and write it as a GIF89a."""
    h, w, _ = rgb.shape
    img = Image.fromarray(rgb, "RGB")
    pal_img = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT,
                           dither=Image.Dither.NONE)
    q = img.quantize(palette=pal_img, dither=Image.Dither.FLOYDSTEINBERG)
    flat = q.getpalette()[:768]
    flat += [0] * (768 - len(flat))
    palette = [tuple(flat[i:i + 3]) for i in range(0, 768, 3)]
    indices = np.asarray(q, dtype=np.uint8)
    # Error diffusion must not smear the 1-pixel bottom line: map it to its
    # nearest palette colours directly.
    pal = np.array(palette, dtype=np.int64)
    used = np.unique(indices)
    row = rgb[h - 1].astype(np.int64)
    d = ((row[:, None, :] - pal[None, used, :]) ** 2).sum(axis=2)
    indices = indices.copy()
    indices[h - 1] = used[np.argmin(d, axis=1)]
    flat_idx = indices.reshape(-1).tolist()
    data = gif_bytes(w, h, palette, flat_idx)
    with open(path, "wb") as f:
        f.write(data)
    # Read it back with an independent decoder: the pixels must come back exactly.
    with Image.open(path) as back:
        back.load()
        if back.size != (w, h) or back.mode != "P":
            sys.exit("make_assets.py: %s reads back as %s %s" % (path, back.mode, back.size))
        got = np.asarray(back, dtype=np.uint8)
        if not np.array_equal(got, indices):
            sys.exit("make_assets.py: %s does not decode to the pixels written" % path)
        bpal = back.getpalette()
        for i in used.tolist():
            if tuple(bpal[3 * i:3 * i + 3]) != palette[i]:
                sys.exit("make_assets.py: %s palette entry %d reads back wrong" % (path, i))
    return palette, indices


# ---------------------------------------------------------------------------
# Icon: the board in miniature.  Nine black digits, three rows of three, on
# light grey, with the black frame of the turning 2x2 block round 1 2 4 5.
# ---------------------------------------------------------------------------

# 5x7 digits for the 32 x 32 drawing.
DIGITS_5X7 = {
    1: ["..#..",
        ".##..",
        "..#..",
        "..#..",
        "..#..",
        "..#..",
        ".###."],
    2: [".###.",
        "#...#",
        "....#",
        "...#.",
        "..#..",
        ".#...",
        "#####"],
    3: [".###.",
        "#...#",
        "....#",
        "..##.",
        "....#",
        "#...#",
        ".###."],
    4: ["...#.",
        "..##.",
        ".#.#.",
        "#..#.",
        "#####",
        "...#.",
        "...#."],
    5: ["#####",
        "#....",
        "####.",
        "....#",
        "....#",
        "#...#",
        ".###."],
    6: ["..##.",
        ".#...",
        "#....",
        "####.",
        "#...#",
        "#...#",
        ".###."],
    7: ["#####",
        "....#",
        "...#.",
        "..#..",
        ".#...",
        ".#...",
        ".#..."],
    8: [".###.",
        "#...#",
        "#...#",
        ".###.",
        "#...#",
        "#...#",
        ".###."],
    9: [".###.",
        "#...#",
        "#...#",
        ".####",
        "....#",
        "...#.",
        ".##.."],
}

# 7x11 digits with two-pixel strokes for the 48 x 48 drawing.
DIGITS_7X11 = {
    1: ["...##..",
        "..###..",
        ".####..",
        "##.##..",
        "...##..",
        "...##..",
        "...##..",
        "...##..",
        "...##..",
        ".######",
        ".######"],
    2: [".#####.",
        "#######",
        "##...##",
        ".....##",
        "....###",
        "...###.",
        "..###..",
        ".###...",
        "###....",
        "#######",
        "#######"],
    3: [".#####.",
        "#######",
        "##...##",
        ".....##",
        "..####.",
        "..#####",
        ".....##",
        ".....##",
        "##...##",
        "#######",
        ".#####."],
    4: ["....##.",
        "...###.",
        "..####.",
        ".##.##.",
        "##..##.",
        "#######",
        "#######",
        "....##.",
        "....##.",
        "....##.",
        "....##."],
    5: ["#######",
        "#######",
        "##.....",
        "##.....",
        "######.",
        "#######",
        ".....##",
        ".....##",
        "##...##",
        "#######",
        ".#####."],
    6: ["..####.",
        ".#####.",
        "###....",
        "##.....",
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        ".#####."],
    7: ["#######",
        "#######",
        ".....##",
        "....##.",
        "....##.",
        "...##..",
        "...##..",
        "..##...",
        "..##...",
        "..##...",
        "..##..."],
    8: [".#####.",
        "#######",
        "##...##",
        "##...##",
        "#######",
        ".#####.",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        ".#####."],
    9: [".#####.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        ".######",
        ".....##",
        "....###",
        ".#####.",
        ".####.."],
}

TRANSPARENT, BLACK, GREY = -1, 0, 7   # cell values; 0 and 7 are VGA palette indices

# (size, glyphs, first digit x, y, pitch, frame thickness, frame margin x, y,
#  transparent columns at each side)
ICON_LAYOUTS = {
    32: (DIGITS_5X7, 4, 3, 10, 1, 2, 1, 1),
    48: (DIGITS_7X11, 8, 5, 15, 2, 3, 1, 2),
}


def board_icon(size):
    """The icon drawing as a size x size list of rows of cell values."""
    glyphs, x0, y0, pitch, thick, mx, my, clear_cols = ICON_LAYOUTS[size]
    gh, gw = len(glyphs[1]), len(glyphs[1][0])
    grid = [[GREY] * size for _ in range(size)]
    for digit in range(1, 10):
        gx = x0 + ((digit - 1) % 3) * pitch
        gy = y0 + ((digit - 1) // 3) * pitch
        for r, line in enumerate(glyphs[digit]):
            for c, ch in enumerate(line):
                if ch == "#":
                    grid[gy + r][gx + c] = BLACK
    # Frame round the 2x2 block of 1 2 4 5.
    left = x0 - mx - thick
    right = x0 + pitch + gw - 1 + mx + thick
    top = y0 - my - thick
    bottom = y0 + pitch + gh - 1 + my + thick
    assert right - left == bottom - top, "frame must be square"
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if (x < left + thick or x > right - thick or
                    y < top + thick or y > bottom - thick):
                grid[y][x] = BLACK
    for row in grid:
        for c in range(clear_cols):
            row[c] = TRANSPARENT
            row[size - 1 - c] = TRANSPARENT
    return grid


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
         (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
         (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
         (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def ico_bytes(grid):
    """A 766-byte .ico: one 32x32 4-bit image with the VGA palette and an AND mask."""
    n = len(grid)
    assert n == 32
    xor = bytearray()
    mask = bytearray()
    for row in reversed(grid):               # bitmaps are stored bottom-up
        for x in range(0, n, 2):
            a = max(row[x], 0)
            b = max(row[x + 1], 0)
            xor.append((a << 4) | b)
        bits = 0
        for x in range(n):
            bits = (bits << 1) | (1 if row[x] == TRANSPARENT else 0)
        mask += bits.to_bytes(n // 8, "big")
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in VGA16)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 16, 0, 1, 4, len(image), 6 + 16)
    data = icondir + entry + image
    assert len(data) == 766
    return data


def icon_rgba(grid, scale=1):
    colours = {TRANSPARENT: (0, 0, 0, 0), BLACK: (0, 0, 0, 255), GREY: (192, 192, 192, 255)}
    n = len(grid)
    img = Image.new("RGBA", (n, n))
    img.putdata([colours[v] for row in grid for v in row])
    if scale != 1:
        img = img.resize((n * scale, n * scale), Image.Resampling.NEAREST)
    return img


# ---------------------------------------------------------------------------
# The scalable icon: the same board in miniature, drawn on a 64-unit square. The plate and
# the frame lie on a grid of 4 units, so that their edges fall on whole pixels at 48, 64,
# 128 and 256 px (3, 4, 8 and 16 px to 4 units); the digits are round-capped strokes of
# 2.5 units, the frame 4 units thick, the same proportions at every size.
# ---------------------------------------------------------------------------

SVG_UNITS = 64
SVG_PLATE = (4, 4, 60, 60)            # left, top, right, bottom
SVG_FRAME = (4, 4, 44, 44)            # outer edges; the frame is SVG_FRAME_WIDTH thick
SVG_FRAME_WIDTH = 4
SVG_DIGIT_BOX = (8, 12)               # ink extent of a digit, width and height
SVG_DIGIT_COLUMNS = (11, 29, 47)      # left edges of the digits' boxes
SVG_DIGIT_ROWS = (9, 27, 45)          # top edges
SVG_STROKE = 2.5
SVG_SIZES = (48, 64, 128, 256)

# Centre lines of the digits in their 8 x 12 boxes (the stroke stays inside the box).
SVG_DIGITS = {
    1: "M2.2 3.4 L4.6 1.25 V10.75 M2.1 10.75 H6.9",
    2: "M1.5 3.6 C1.5 0.7 6.75 0.7 6.75 3.6 C6.75 6.2 1.25 8 1.25 10.75 H6.75",
    3: "M1.4 2.3 C2.6 0.6 6.6 0.8 6.6 3.4 C6.6 5.2 5 5.9 3.7 5.9 C5.2 5.9 6.75 6.7 6.75 8.3 "
       "C6.75 11.4 2.4 11.4 1.25 9.6",
    4: "M5.3 10.75 V1.25 L1.25 7.9 H6.9",
    5: "M6.5 1.25 H2.1 L1.7 5.7 C3.5 4.5 6.75 4.9 6.75 7.8 C6.75 11.2 2.6 11.3 1.3 9.6",
    6: "M6.2 1.7 C2.4 0.5 1.25 4.2 1.25 7.6 C1.25 10 2.4 10.75 4 10.75 C5.8 10.75 6.75 9.6 "
       "6.75 8 C6.75 6.2 5.6 5.2 4 5.2 C2.5 5.2 1.5 6.1 1.3 7",
    7: "M1.25 1.25 H6.75 C5 4.3 3.8 7.3 3.4 10.75",
    8: "M4 5.8 C2.3 5.8 1.6 4.8 1.6 3.5 C1.6 2.1 2.7 1.25 4 1.25 C5.3 1.25 6.4 2.1 6.4 3.5 "
       "C6.4 4.8 5.7 5.8 4 5.8 C2.2 5.8 1.25 6.8 1.25 8.2 C1.25 9.8 2.5 10.75 4 10.75 "
       "C5.5 10.75 6.75 9.8 6.75 8.2 C6.75 6.8 5.8 5.8 4 5.8 Z",
    9: "M1.8 10.3 C5.6 11.5 6.75 7.8 6.75 4.4 C6.75 2 5.6 1.25 4 1.25 C2.2 1.25 1.25 2.4 "
       "1.25 4 C1.25 5.8 2.4 6.8 4 6.8 C5.5 6.8 6.5 5.9 6.7 5",
}


def icon_svg():
    """The scalable icon as SVG text."""
    left, top, right, bottom = SVG_PLATE
    fl, ft, fr, fb = SVG_FRAME
    w = SVG_FRAME_WIDTH
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % ((SVG_UNITS,) * 4),
        '  <title>Swivlet</title>',
        '  <rect x="%d" y="%d" width="%d" height="%d" fill="#c0c0c0"/>'
        % (left, top, right - left, bottom - top),
        # The frame as one ring: the outer square and the inner one, filled even-odd.
        '  <path fill="#000000" fill-rule="evenodd" d="M%d %dH%dV%dH%dZM%d %dH%dV%dH%dZ"/>'
        % (fl, ft, fr, fb, fl, fl + w, ft + w, fr - w, fb - w, fl + w),
        '  <g fill="none" stroke="#000000" stroke-width="%g" stroke-linecap="round" '
        'stroke-linejoin="round">' % SVG_STROKE,
    ]
    for digit in range(1, 10):
        x = SVG_DIGIT_COLUMNS[(digit - 1) % 3]
        y = SVG_DIGIT_ROWS[(digit - 1) // 3]
        lines.append('    <path transform="translate(%d %d)" d="%s"/>'
                     % (x, y, SVG_DIGITS[digit]))
    lines += ['  </g>', '</svg>', '']
    return "\n".join(lines)


def write_icon_pngs(svg_path, icons):
    """The PNG sizes from 48 px up, drawn from the SVG."""
    for size in SVG_SIZES:
        out = os.path.join(icons, "swivlet-%d.png" % size)
        try:
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png",
                            "-o", out, svg_path], check=True)
        except (OSError, subprocess.CalledProcessError) as error:
            sys.exit("make_assets.py: rsvg-convert (librsvg2-bin) failed: %s" % error)


# ---------------------------------------------------------------------------
# Painting helpers.  Everything is float RGB in 0..1 on the 4x canvas; x and y
# are measured in final (1x) pixels so the layouts read in game pixels.
# ---------------------------------------------------------------------------

HW, HH = PIC_W * SS, PIC_H * SS
X, Y = np.meshgrid((np.arange(HW) + 0.5) / SS, (np.arange(HH) + 0.5) / SS)


def font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.isfile(path):
        sys.exit("make_assets.py: font %s is missing (install fonts-dejavu-core and "
                 "fonts-dejavu-extra)" % path)
    return ImageFont.truetype(path, size)


def rgb(hexcode):
    return np.array([int(hexcode[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])


def mix(a, b, t):
    """Blend colour/array a towards b by t (t may be an array)."""
    t = np.asarray(t, dtype=float)
    if t.ndim == 2:
        t = t[..., None]
    return a * (1.0 - t) + b * t


def fill(colour):
    return np.broadcast_to(colour, (HH, HW, 3)).astype(float)


def smoothstep(e0, e1, v):
    t = np.clip((v - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def box_blur(a, r, axis):
    if r <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return (hi - lo) / (2 * r + 1)


def blur(a, radius):
    """Near-Gaussian blur (three box passes each way); radius in 4x pixels."""
    r = max(1, int(round(radius / 1.7)))
    for _ in range(3):
        a = box_blur(a, r, 0)
        a = box_blur(a, r, 1)
    return a


def dilate(mask, radius):
    """Grow a coverage mask by a disc of the given radius (4x pixels)."""
    r = int(np.ceil(radius))
    p = np.pad(mask, r)
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            d = np.hypot(dx, dy)
            if d > radius + 0.5:
                continue
            k = min(1.0, radius + 0.5 - d)
            out = np.maximum(out, k * p[r + dy:r + dy + h, r + dx:r + dx + w])
    return out


def shift(a, dx, dy):
    """Move an array by whole 4x pixels, filling with zeros."""
    out = np.zeros_like(a)
    h, w = a.shape[:2]
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = a[ys, xs]
    return out


def emboss(mask, radius, lx, ly):
    """Signed lighting of a raised shape: >0 where its edge faces (lx, ly)."""
    h = blur(mask, radius)
    gy, gx = np.gradient(h)
    s = -(gx * lx + gy * ly) * radius
    return np.clip(s / 0.35, -1.0, 1.0)


def text_mask(fontname, text, top, bottom, centre_x, tracking=0.0, stretch=1.0):
    """Coverage of `text` whose ink spans rows top..bottom (1x), centred on centre_x,
    widened by `stretch`."""
    target = (bottom - top) * SS
    size = 200
    f = font(fontname, size)
    x0, y0, x1, y1 = f.getbbox(text)
    size = int(round(size * target / (y1 - y0)))
    f = font(fontname, size)
    # Lay the letters out one by one so the tracking can be opened up.
    advances = [f.getlength(ch) for ch in text]
    track = tracking * size
    total = sum(advances) + track * (len(text) - 1)
    cw = int(round(HW / stretch))
    canvas = Image.new("L", (cw, HH), 0)
    d = ImageDraw.Draw(canvas)
    x = centre_x * SS / stretch - total / 2.0
    _, iy0, _, iy1 = f.getbbox(text)
    y = top * SS - iy0
    for ch, adv in zip(text, advances):
        d.text((x, y), ch, font=f, fill=255)
        x += adv + track
    if cw != HW:
        canvas = canvas.resize((HW, HH), Image.Resampling.BICUBIC)
    m = np.clip(np.asarray(canvas, dtype=float) / 255.0, 0.0, 1.0)
    # Re-centre on the ink, since side bearings differ from letter to letter.
    cols = np.nonzero(m.max(axis=0) > 0.05)[0]
    ink_mid = (cols[0] + cols[-1] + 1) / 2.0
    dx = int(round(centre_x * SS - ink_mid))
    return shift(m, dx, 0)


def downsample(img):
    small = img.reshape(PIC_H, SS, PIC_W, SS, 3).mean(axis=(1, 3))
    return np.clip(np.round(small * 255.0), 0, 255).astype(np.uint8)


def noise_field(seed, radius, octaves=((1.0, 1.0),)):
    """Smooth deterministic noise in roughly -1..1."""
    rng = np.random.default_rng(seed)
    total = np.zeros((HH, HW))
    for scale, amp in octaves:
        n = rng.standard_normal((HH, HW))
        n = blur(n, radius * scale)
        n /= max(1e-9, n.std())
        total += amp * n
    return total / max(1e-9, np.abs(total).max())


def composite(base, colour, alpha):
    return mix(base, colour, np.clip(alpha, 0.0, 1.0))


def picture1():
    """Red streaked lettering over a softly lit green-grey backdrop."""
    # Backdrop: light pooling in from the lower left over green-grey.
    d = np.hypot((X - 14.0) / 150.0, (Y - 100.0) / 95.0)
    light = np.clip(1.0 - d, 0.0, 1.0) ** 1.6
    img = mix(rgb("6b8170"), rgb("c0ccbf"), smoothstep(0.0, 0.55, light))
    img = mix(img, rgb("f5f8f2"), smoothstep(0.45, 1.0, light))
    img = mix(img, rgb("4d6353"), 0.35 * smoothstep(40.0, 0.0, Y) * smoothstep(0.0, 120.0, X))
    # Dark green down the left edge.
    img = mix(img, rgb("143a1f"), np.clip(1.15 * np.exp(-((X / 5.0) ** 1.5)), 0, 1))
    # Dark grey band down the right edge, with a lit rim on its inner side.
    band = smoothstep(163.0, 165.0, X)
    img = mix(img, mix(rgb("4a4c4d"), rgb("2a2b2c"), smoothstep(165.0, 177.0, X)), band)
    img = mix(img, rgb("9aa09d"), 0.7 * np.exp(-((X - 164.0) / 0.8) ** 2))
    # Lettering.
    m = text_mask("DejaVuSerif-Bold.ttf", "Swivlet", 2.5, 22.5, 84.0, tracking=0.03,
                  stretch=1.2)
    shadow = blur(shift(m, 5, 6), 5)
    img = composite(img, rgb("1b2a1f"), 0.55 * shadow)
    outline = dilate(m, 3.0)
    img = composite(img, rgb("140808"), outline)
    # Streaks of black and silver slanting across the red, fading in and out
    # along their length like brush marks.
    rng = np.random.default_rng(11)
    u = Y + 0.3 * X
    streak_black = np.zeros_like(X)
    streak_silver = np.zeros_like(X)
    for i in range(40):
        pos = rng.uniform(0, 75)
        wid = rng.uniform(0.55, 1.3)
        amp = rng.uniform(0.75, 1.0)
        x0 = rng.uniform(20, 150)
        span = rng.uniform(12, 45)
        along = np.exp(-((X - x0) / span) ** 4)
        wav = np.exp(-((u - pos) / wid) ** 2) * amp * along
        if i % 2:
            streak_black = np.maximum(streak_black, wav)
        else:
            streak_silver = np.maximum(streak_silver, wav)
    vert = np.clip((Y - 2.5) / 20.0, 0.0, 1.0)
    red = mix(rgb("f2382a"), rgb("a00c10"), vert)
    red = mix(red, rgb("0d0405"), streak_black * 0.9)
    red = mix(red, rgb("dfe1e4"), streak_silver * 0.9)
    lit = emboss(m, 4.0, -0.6, -0.8)
    red = mix(red, rgb("fff2ea"), np.clip(lit, 0, 1) * 0.75)
    red = mix(red, rgb("200000"), np.clip(-lit, 0, 1) * 0.5)
    img = composite(img, red, m)
    small = downsample(img)
    small[PIC_H - 1] = (58, 58, 60)
    return small


def picture2():
    """Bright green outlined lettering over stepped vertical bands."""
    stops = [(0.0, rgb("55698f")), (0.22, rgb("8394b8")), (0.5, rgb("eef0f3")),
             (0.62, rgb("f3f3f1")), (0.86, rgb("a6a8ab")), (1.0, rgb("3a3b3e"))]

    def ramp(t):
        out = np.zeros(t.shape + (3,))
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            sel = (t >= t0) & (t <= t1)
            k = ((t - t0) / (t1 - t0))[sel][:, None]
            out[sel] = c0 * (1 - k) + c1 * k
        return out

    band_w = 7.0
    band = np.floor(X / band_w)
    t = np.clip((band + 0.5) * band_w / PIC_W, 0, 1)
    img = ramp(t)
    # Each band a little lighter at its left edge, like folded card.
    frac = (X - band * band_w) / band_w
    img = mix(img, np.ones(3), 0.10 * np.exp(-frac / 0.12))
    img = mix(img, np.zeros(3), 0.06 * smoothstep(0.6, 1.0, frac))
    img = mix(img, np.zeros(3), 0.10 * smoothstep(60.0, 96.0, Y))
    m = text_mask("DejaVuSans-Bold.ttf", "Swivlet", 3.0, 22.5, 88.5, tracking=0.03)
    outline = dilate(m, 5.0)
    img = composite(img, rgb("0c1f0e"), 0.6 * blur(shift(outline, 4, 5), 4))
    img = composite(img, rgb("07260b"), outline)
    vert = np.clip((Y - 3.0) / 19.5, 0.0, 1.0)
    green = mix(rgb("7dff6a"), rgb("1fc22a"), smoothstep(0.0, 1.0, vert))
    lit = emboss(m, 3.0, -0.5, -0.85)
    green = mix(green, rgb("eaffd8"), np.clip(lit, 0, 1) * 0.7)
    green = mix(green, rgb("0b5a12"), np.clip(-lit, 0, 1) * 0.6)
    img = composite(img, green, m)
    small = downsample(img)
    small[PIC_H - 1] = (52, 53, 55)
    return small


def picture3():
    """Silver metallic lettering over a blurred brown-grey backdrop with light corners."""
    n = noise_field(31, 26.0, ((1.0, 1.0), (0.45, 0.5)))
    img = mix(rgb("3f342d"), rgb("7a6a5d"), (n + 1) / 2)
    glow = np.exp(-(((X - 88) / 75.0) ** 2 + ((Y - 56) / 48.0) ** 2))
    img = mix(img, rgb("8f7f70"), 0.55 * glow)
    # Light corners outside a rounded rectangle.
    r = 13.0
    cx = np.clip(X, r, PIC_W - r)
    cy = np.clip(Y, r, PIC_H - 1 - r)
    dist = np.hypot(X - cx, Y - cy)
    corner = smoothstep(r - 1.5, r + 1.5, dist)
    img = mix(img, rgb("e6ded3"), corner)
    img = blur(img, 3.0)
    m = text_mask("DejaVuSans-Bold.ttf", "Swivlet", 3.5, 22.5, 88.5, tracking=0.05)
    outline = dilate(m, 4.0)
    img = composite(img, rgb("120d0a"), 0.7 * blur(shift(outline, 3, 5), 5))
    img = composite(img, rgb("15110f"), outline)
    v = np.clip((Y - 3.5) / 19.0, 0.0, 1.0)
    chrome = np.interp(v, [0.0, 0.42, 0.5, 0.7, 1.0], [0.97, 0.74, 0.42, 0.6, 0.9])
    metal = chrome[..., None] * rgb("f2f4f7")[None, None, :]
    lit = emboss(m, 3.0, -0.5, -0.85)
    metal = mix(metal, np.ones(3), np.clip(lit, 0, 1) * 0.8)
    metal = mix(metal, rgb("3a3d42"), np.clip(-lit, 0, 1) * 0.6)
    img = composite(img, metal, m)
    return downsample(img)


# Thin angular letters for picture 4, drawn as polylines in a box one unit high
# (y grows downwards, 0.42 is the x-height line).  Each entry: width, strokes.
ANGULAR = {
    "S": (0.6, [[(0.6, 0.05), (0.54, 0.0), (0.1, 0.0), (0.0, 0.1), (0.0, 0.34),
                 (0.6, 0.64), (0.6, 0.9), (0.5, 1.0), (0.06, 1.0), (0.0, 0.95)]]),
    "w": (0.78, [[(0.0, 0.42), (0.18, 1.0), (0.39, 0.54), (0.6, 1.0), (0.78, 0.42)]]),
    "i": (0.1, [[(0.05, 0.42), (0.05, 1.0)], [(0.0, 0.2), (0.1, 0.2)]]),
    "v": (0.52, [[(0.0, 0.42), (0.26, 1.0), (0.52, 0.42)]]),
    "l": (0.18, [[(0.04, 0.0), (0.04, 0.88), (0.16, 1.0)]]),
    "e": (0.5, [[(0.0, 0.7), (0.5, 0.7), (0.5, 0.52), (0.4, 0.42), (0.1, 0.42),
                 (0.0, 0.52), (0.0, 0.9), (0.1, 1.0), (0.5, 1.0)]]),
    "t": (0.42, [[(0.14, 0.14), (0.14, 0.9), (0.24, 1.0), (0.42, 1.0)],
                 [(0.0, 0.42), (0.4, 0.42)]]),
}


def angular_mask(text, top, bottom, centre_x, stroke, gap=0.2, slant=0.12, wide=1.0):
    """Stroke-drawn lettering; stroke width in 1x pixels.  Drawn at 8x, then halved."""
    k = 2
    hgt = (bottom - top) * SS * k
    widths = [ANGULAR[ch][0] for ch in text]
    total = (sum(widths) * wide + gap * (len(text) - 1)) * hgt
    canvas = Image.new("L", (HW * k, HH * k), 0)
    d = ImageDraw.Draw(canvas)
    x = centre_x * SS * k - total / 2.0
    y = top * SS * k
    lw = max(1, int(round(stroke * SS * k)))
    for ch, w in zip(text, widths):
        for line in ANGULAR[ch][1]:
            pts = [(x + (px * wide + slant * (1.0 - py)) * hgt, y + py * hgt)
                   for px, py in line]
            d.line(pts, fill=255, width=lw, joint="curve")
            for p in (pts[0], pts[-1]):
                rr = lw / 2.0
                d.ellipse((p[0] - rr, p[1] - rr, p[0] + rr, p[1] + rr), fill=255)
        x += (w * wide + gap) * hgt
    m = np.asarray(canvas, dtype=float) / 255.0
    return m.reshape(HH, k, HW, k).mean(axis=(1, 3))


def picture4():
    """Thin black angular lettering over pale yellow with white light sweeps."""
    img = fill(rgb("f3eaa6"))
    img = mix(img, rgb("fbf5c8"), 0.6 * np.exp(-((Y - 55) / 40.0) ** 2))
    # Sweeps of white light arcing across.
    for cx, cy, rad, wid, a in ((40.0, 190.0, 150.0, 9.0, 0.75),
                                (150.0, -60.0, 125.0, 6.0, 0.55),
                                (60.0, 230.0, 150.0, 4.0, 0.5)):
        dd = np.hypot(X - cx, Y - cy) - rad
        img = mix(img, np.ones(3), a * np.exp(-(dd / wid) ** 2))
    # Olive shading down both sides.
    side = np.exp(-X / 16.0) + np.exp(-(PIC_W - X) / 16.0)
    img = mix(img, rgb("7f7a2a"), 0.8 * np.clip(side, 0, 1) ** 1.3)
    # Light corners.
    for cx, cy in ((0, 0), (PIC_W, 0), (0, PIC_H - 1), (PIC_W, PIC_H - 1)):
        dd = np.hypot(X - cx, Y - cy)
        img = mix(img, rgb("fffbe6"), 0.9 * np.exp(-(dd / 11.0) ** 2))
    m = angular_mask("Swivlet", 2.5, 22.5, 88.5, stroke=1.25, gap=0.22, wide=1.25)
    glow = blur(dilate(m, 4.0), 4)
    img = composite(img, rgb("fffdf0"), 0.7 * glow)
    img = composite(img, rgb("8a8240"), 0.35 * blur(shift(m, 3, 4), 3))
    img = composite(img, rgb("0a0a06"), m)
    return downsample(img)


PICTURES = (picture1, picture2, picture3, picture4)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, os.pardir, "assets")
    out = os.path.normpath(out)
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    for n, paint in enumerate(PICTURES, 1):
        write_gif(os.path.join(out, "picture%d.gif" % n), paint())
    grid = board_icon(32)
    with open(os.path.join(out, "swivlet.ico"), "wb") as f:
        f.write(ico_bytes(grid))
    with Image.open(os.path.join(out, "swivlet.ico")) as ico:
        ico.load()
        if ico.size != (32, 32):
            sys.exit("make_assets.py: swivlet.ico reads back as %s" % (ico.size,))
    icons = os.path.join(out, "icons")
    icon_rgba(grid).save(os.path.join(icons, "swivlet-32.png"))
    svg_path = os.path.join(icons, "swivlet.svg")
    with open(svg_path, "w", encoding="utf-8", newline="\n") as f:
        f.write(icon_svg())
    write_icon_pngs(svg_path, icons)


if __name__ == "__main__":
    main(sys.argv)
