#!/usr/bin/python3
# Checks the committed artwork byte by byte and that tools/make_assets.py reproduces it.
# Run: /usr/bin/python3 tests/assets_test.py <assets dir>      (standard library only)
import importlib.util
import os
import struct
import subprocess
import sys
import shutil
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

PIC_W, PIC_H = 177, 97
ICON_SIZES = (32, 48, 64, 128, 256)

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
         (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
         (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
         (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


class Failed(Exception):
    pass


def need(cond, what):
    if not cond:
        raise Failed(what)


# --------------------------------------------------------------------------- GIF

def lzw_decode(data, min_code_size, expected):
    """Decode GIF LZW; insists on a clear code first and an end code last."""
    clear = 1 << min_code_size
    end = clear + 1
    pos = 0            # bit position
    total_bits = len(data) * 8

    def read(width):
        nonlocal pos
        need(pos + width <= total_bits, "LZW data ends before the end-of-information code")
        v = 0
        for i in range(width):
            bit = (data[(pos + i) >> 3] >> ((pos + i) & 7)) & 1
            v |= bit << i
        pos += width
        return v

    width = min_code_size + 1
    need(read(width) == clear, "LZW data does not start with a clear code")
    strings = [bytes((i,)) for i in range(clear)] + [b"", b""]
    prev = None
    out = bytearray()
    while True:
        code = read(width)
        if code == clear:
            strings = strings[:end + 1]
            width = min_code_size + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            need(code < clear, "first code after a clear is not a literal (%d)" % code)
            out += strings[code]
            prev = code
            continue
        if code < len(strings):
            entry = strings[code]
            new = strings[prev] + entry[:1]
        elif code == len(strings):
            new = strings[prev] + strings[prev][:1]
            entry = new
        else:
            raise Failed("LZW code %d beyond the table (%d entries)" % (code, len(strings)))
        out += entry
        if len(strings) < 4096:
            strings.append(new)
            if len(strings) == (1 << width) and width < 12:
                width += 1
        prev = code
        need(len(out) <= expected, "LZW data decodes to more than %d pixels" % expected)
    need(len(out) == expected, "LZW data decodes to %d pixels, not %d" % (len(out), expected))
    need((total_bits - pos) < 8, "%d stray bits after the end code" % (total_bits - pos))
    return bytes(out)


def read_gif(path):
    with open(path, "rb") as f:
        b = f.read()
    need(b[:6] == b"GIF89a", "signature is %r, not GIF89a" % b[:6])
    w, h, packed, _bg, _aspect = struct.unpack_from("<HHBBB", b, 6)
    need((w, h) == (PIC_W, PIC_H), "screen is %dx%d" % (w, h))
    need(packed & 0x80, "no global colour table flag")
    need(packed & 0x07 == 7, "global colour table size field is %d, not 7" % (packed & 7))
    palette = [tuple(b[13 + 3 * i:16 + 3 * i]) for i in range(256)]
    p = 13 + 768
    need(p < len(b) and b[p] == 0x2C,
         "block after the colour table is 0x%02X, not an image descriptor" % b[p])
    left, top, iw, ih, ipacked = struct.unpack_from("<HHHHB", b, p + 1)
    need((left, top, iw, ih) == (0, 0, PIC_W, PIC_H),
         "image descriptor is %dx%d at (%d,%d)" % (iw, ih, left, top))
    need(not ipacked & 0x40, "image is interlaced")
    need(not ipacked & 0x80, "image has a local colour table")
    p += 10
    min_code = b[p]
    need(min_code == 8, "LZW minimum code size is %d" % min_code)
    p += 1
    lzw = bytearray()
    while True:
        need(p < len(b), "image data runs off the end of the file")
        n = b[p]
        p += 1
        if n == 0:
            break
        need(p + n <= len(b), "a data sub-block runs off the end of the file")
        lzw += b[p:p + n]
        p += n
    need(p < len(b) and b[p] == 0x3B,
         "the image data is not followed by the trailer (found more blocks)")
    need(p + 1 == len(b), "%d bytes after the trailer" % (len(b) - p - 1))
    pixels = lzw_decode(bytes(lzw), min_code, PIC_W * PIC_H)
    return palette, pixels


def check_picture(path, dark_bottom):
    palette, pixels = read_gif(path)
    used = set(pixels)
    # A finished backdrop with lettering uses many shades; a flat fill or a
    # failed quantisation does not.
    need(len(used) >= 64, "only %d colours used" % len(used))
    if dark_bottom:
        bottom = pixels[(PIC_H - 1) * PIC_W:]
        for x, i in enumerate(bottom):
            r, g, b = palette[i]
            need(max(r, g, b) <= 96 and max(r, g, b) - min(r, g, b) <= 16,
                 "bottom row pixel %d is %s, not dark grey" % (x, (r, g, b)))


# --------------------------------------------------------------------------- ICO

def read_ico(path):
    with open(path, "rb") as f:
        b = f.read()
    need(len(b) == 766, "file is %d bytes, not 766" % len(b))
    need(struct.unpack_from("<HHH", b, 0) == (0, 1, 1), "ICONDIR is not (0, 1, 1)")
    entry = struct.unpack_from("<BBBBHHII", b, 6)
    need(entry == (32, 32, 16, 0, 1, 4, 744, 22), "ICONDIRENTRY is %s" % (entry,))
    (size, w, h, planes, bits, comp, size_image, _xppm, _yppm, clr_used,
     _clr_important) = struct.unpack_from("<IiiHHIIiiII", b, 22)
    need((size, w, h, planes, bits, comp) == (40, 32, 64, 1, 4, 0),
         "BITMAPINFOHEADER is %s" % ((size, w, h, planes, bits, comp),))
    need(size_image in (0, 640), "biSizeImage is %d" % size_image)
    need(clr_used == 0, "biClrUsed is %d" % clr_used)
    pal = [(b[62 + 4 * i + 2], b[62 + 4 * i + 1], b[62 + 4 * i], b[62 + 4 * i + 3])
           for i in range(16)]
    need(pal == [c + (0,) for c in VGA16], "palette is not the standard 16 colours")
    xor = b[126:126 + 512]
    andm = b[638:766]
    # Rows come bottom-up in the file; turn them the right way up.
    index = [[0] * 32 for _ in range(32)]
    clear = [[False] * 32 for _ in range(32)]
    for r in range(32):
        y = 31 - r
        for x in range(32):
            byte = xor[r * 16 + x // 2]
            index[y][x] = byte >> 4 if x % 2 == 0 else byte & 0x0F
            clear[y][x] = bool((andm[r * 4 + x // 8] >> (7 - x % 8)) & 1)
    return index, clear


def find_outline(index, clear, min_side=10):
    """Largest square whose border is black and whose inside has black and grey."""
    n = len(index)
    black = [[index[y][x] == 0 and not clear[y][x] for x in range(n)] for y in range(n)]
    for side in range(n, min_side - 1, -1):
        for top in range(n - side + 1):
            for left in range(n - side + 1):
                bottom, right = top + side - 1, left + side - 1
                if not all(black[top][x] and black[bottom][x] for x in range(left, right + 1)):
                    continue
                if not all(black[y][left] and black[y][right] for y in range(top, bottom + 1)):
                    continue
                inside = {index[y][x] for y in range(top + 1, bottom)
                          for x in range(left + 1, right)}
                if inside == {0, 7}:
                    return left, top, side
    return None


def check_icon(path):
    index, clear = read_ico(path)
    for y in range(32):
        for x in range(32):
            need(index[y][x] in (0, 7),
                 "pixel (%d,%d) has colour index %d" % (x, y, index[y][x]))
            edge = x in (0, 31)
            need(clear[y][x] == edge,
                 "pixel (%d,%d) is %s in the AND mask" %
                 (x, y, "transparent" if clear[y][x] else "opaque"))
            if edge:
                need(index[y][x] == 0, "transparent pixel (%d,%d) is not index 0" % (x, y))
    outline = find_outline(index, clear)
    need(outline is not None, "no black square outline round digits")
    left, top, side = outline
    # The frame marks the top-left block of the board, seen the right way up.
    need(left < 8 and top < 8 and side <= 24,
         "the black square sits at (%d,%d) size %d, not round the top-left block" %
         (left, top, side))


# --------------------------------------------------------------------------- PNG

def read_png_rgba(path):
    with open(path, "rb") as f:
        b = f.read()
    need(b[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    p = 8
    ihdr = None
    idat = bytearray()
    while p < len(b):
        n, kind = struct.unpack_from(">I4s", b, p)
        body = b[p + 8:p + 8 + n]
        if ihdr is None:
            need(kind == b"IHDR", "first chunk is %r" % kind)
            ihdr = struct.unpack(">IIBBBBB", body)
        if kind == b"IDAT":
            idat += body
        p += 12 + n
        if kind == b"IEND":
            break
    w, h, depth, colour, _comp, _filt, interlace = ihdr
    need((depth, colour, interlace) == (8, 6, 0),
         "not 8-bit RGBA non-interlaced (depth %d, colour type %d)" % (depth, colour))
    raw = zlib.decompress(bytes(idat))
    stride = w * 4
    rows = []
    prev = bytearray(stride)
    for y in range(h):
        ft = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            up = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ft == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ft == 2:
                line[i] = (line[i] + up) & 0xFF
            elif ft == 3:
                line[i] = (line[i] + (a + up) // 2) & 0xFF
            elif ft == 4:
                pa, pb, pc = abs(up - c), abs(a - c), abs(a + up - 2 * c)
                pr = a if pa <= pb and pa <= pc else (up if pb <= pc else c)
                line[i] = (line[i] + pr) & 0xFF
            else:
                need(ft == 0, "unknown PNG filter %d" % ft)
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(w)])
        prev = line
    return w, h, rows


BLACK_PX, GREY_PX, CLEAR_PX = (0, 0, 0, 255), (192, 192, 192, 255), (0, 0, 0, 0)

# The scalable icon's design on its 64-unit square: the plate, the frame round the top-left
# block (outer edges, thickness) and the digits' boxes, 8 x 12 units each.
PLATE, FRAME, FRAME_WIDTH = (4, 4, 60, 60), (4, 4, 44, 44), 4
DIGIT_BOXES = [(x, y, x + 8, y + 12) for y in (9, 27, 45) for x in (11, 29, 47)]


def designed(ux, uy):
    """The colour the design has at a point (in units) away from the digits."""
    left, top, right, bottom = PLATE
    if not (left <= ux < right and top <= uy < bottom):
        return CLEAR_PX
    fl, ft, fr, fb = FRAME
    in_frame = fl <= ux < fr and ft <= uy < fb
    w = FRAME_WIDTH
    in_hole = fl + w <= ux < fr - w and ft + w <= uy < fb - w
    return BLACK_PX if in_frame and not in_hole else GREY_PX


def check_pngs(assets):
    """The 32 px icon is two-colour pixel art; the larger ones are drawn from the SVG, with
    the plate and the frame on whole pixels (every pixel away from the digits exactly the
    design's colour: no blurred edge) and every digit inked."""
    _, _, small = read_png_rgba(os.path.join(assets, "icons", "swivlet-32.png"))
    colours = {px for row in small for px in row}
    need(colours <= {BLACK_PX, GREY_PX, CLEAR_PX}, "swivlet-32.png has colours %s" % colours)
    for size in ICON_SIZES[1:]:
        name = "swivlet-%d.png" % size
        w, h, rows = read_png_rgba(os.path.join(assets, "icons", name))
        need((w, h) == (size, size), "%s is %dx%d" % (name, w, h))
        unit = size / 64
        for y in range(size):
            for x in range(size):
                # The pixel's square in units, and whether it touches a digit's box (with a
                # unit's room for the round caps' smoothing).
                x0, y0, x1, y1 = x / unit, y / unit, (x + 1) / unit, (y + 1) / unit
                if any(x1 > bl - 1 and x0 < br + 1 and y1 > bt - 1 and y0 < bb + 1
                       for bl, bt, br, bb in DIGIT_BOXES):
                    continue
                want = designed((x0 + x1) / 2, (y0 + y1) / 2)
                need(rows[y][x] == want, "%s at (%d,%d) is %s, not %s: an edge off the pixel "
                     "grid or off the design" % (name, x, y, rows[y][x], want))
        for digit, (bl, bt, br, bb) in enumerate(DIGIT_BOXES, 1):
            ink = [rows[y][x] for y in range(int(bt * unit), int(bb * unit))
                   for x in range(int(bl * unit), int(br * unit))]
            solid = sum(1 for px in ink if px[3] == 255 and max(px[:3]) <= 32)
            need(solid >= len(ink) // 6, "%s: digit %d has %d solid black pixels of %d"
                 % (name, digit, solid, len(ink)))


def check_svg(assets):
    path = os.path.join(assets, "icons", "swivlet.svg")
    root = ElementTree.parse(path).getroot()
    need(root.tag == "{http://www.w3.org/2000/svg}svg", "swivlet.svg is not an SVG document")
    need(root.get("viewBox") == "0 0 64 64", "swivlet.svg's viewBox is %s" % root.get("viewBox"))


def check_png_matches_ico(assets):
    """The 32 px PNG is the .ico's own drawing."""
    index, clear = read_ico(os.path.join(assets, "swivlet.ico"))
    _, _, small = read_png_rgba(os.path.join(assets, "icons", "swivlet-32.png"))
    for y in range(32):
        for x in range(32):
            want = (0, 0, 0, 0) if clear[y][x] else \
                ((0, 0, 0, 255) if index[y][x] == 0 else (192, 192, 192, 255))
            need(small[y][x] == want,
                 "swivlet-32.png differs from swivlet.ico at (%d,%d)" % (x, y))


# --------------------------------------------------------------------------- generator

def check_generator(assets):
    missing = [m for m in ("PIL", "numpy") if importlib.util.find_spec(m) is None]
    if shutil.which("rsvg-convert") is None:
        missing.append("rsvg-convert")
    if missing:
        print("SKIP generator reproduces the files: %s missing "
              "(install python3-pil python3-numpy librsvg2-bin)" % " and ".join(missing))
        return False
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                        "tools", "make_assets.py")
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([sys.executable, tool, tmp], capture_output=True, text=True)
        need(run.returncode == 0, "make_assets.py failed: %s" % run.stderr.strip())
        made = sorted(os.path.relpath(os.path.join(d, f), tmp)
                      for d, _, fs in os.walk(tmp) for f in fs)
        need(made, "make_assets.py wrote nothing")
        differ = []
        for rel in made:
            committed = os.path.join(assets, rel)
            if not os.path.isfile(committed):
                differ.append(rel + " (not committed)")
                continue
            with open(committed, "rb") as a, open(os.path.join(tmp, rel), "rb") as b:
                if a.read() != b.read():
                    differ.append(rel)
        need(not differ, "a fresh run differs in " + ", ".join(differ))
    return True


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: assets_test.py <assets dir>")
    assets = sys.argv[1]
    passed = failed = 0

    def run(name, fn, *args):
        nonlocal passed, failed
        try:
            result = fn(*args)
        except (Failed, OSError, struct.error, zlib.error, IndexError) as e:
            failed += 1
            print("FAIL %s: %s" % (name, e))
            return None
        if result is False:
            return None
        passed += 1
        print("ok   %s" % name)
        return result

    for n in range(1, 5):
        run("picture%d.gif" % n, check_picture,
            os.path.join(assets, "picture%d.gif" % n), n in (1, 2))
    run("swivlet.ico", check_icon, os.path.join(assets, "swivlet.ico"))
    run("icons/swivlet.svg", check_svg, assets)
    run("icons/swivlet-*.png", check_pngs, assets)
    run("swivlet-32.png matches swivlet.ico", check_png_matches_ico, assets)
    run("generator reproduces the files", check_generator, assets)
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
