"""What the page's screen shows: a screenshot of the tab in device pixels, and where a
canvas's own pixels are found in it."""

import base64
import io

import numpy
from PIL import Image


def screenshot(page, clip=None):
    """The tab's view as the screen shows it, in device pixels: an array of rows of
    0xRRGGBB. `clip`: only the part (left, top, right, bottom) of the view, in CSS pixels
    (quicker for a large view at a high ratio); the array then starts at its top left."""
    options = {}
    if clip is not None:
        options["clip"] = {"x": clip[0], "y": clip[1], "width": clip[2] - clip[0],
                           "height": clip[3] - clip[1], "scale": 1}
    shot = page.send("Page.captureScreenshot", format="png", **options)
    image = Image.open(io.BytesIO(base64.b64decode(shot["data"]))).convert("RGB")
    return packed(numpy.asarray(image))


def packed(rgb):
    rgb = rgb.astype(numpy.uint32)
    return (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2]


def canvas(page, element):
    """The canvas's own pixels as an array of rows of 0xRRGGBB: its backing store as the
    canvas writes it losslessly (a PNG; a tenth of the time of getImageData's bytes through
    the DevTools socket for a large canvas, and the same pixels, as test_fit checks)."""
    url = page.evaluate(f"document.getElementById('{element}').toDataURL('image/png')")
    data = base64.b64decode(url.split(",", 1)[1])
    return packed(numpy.asarray(Image.open(io.BytesIO(data)).convert("RGB")))


def pixels(rows):
    """Rows of 0xRRGGBB (a canvas's, a rendering's) as an array."""
    return numpy.array(rows, dtype=numpy.uint32)


def placed(page, element):
    """Where the element lies in the view, in device pixels (left, top, right, bottom, not
    rounded)."""
    return page.evaluate(f"""(() => {{
        const place = document.getElementById('{element}').getBoundingClientRect();
        const ratio = devicePixelRatio;
        return [place.left * ratio, place.top * ratio, place.right * ratio,
                place.bottom * ratio];
    }})()""")


def differing(shot, picture, x, y):
    """How many of the picture's pixels differ from the screenshot's with the picture's
    top-left corner at x, y (a picture partly outside the shot differs in all of it)."""
    height, width = picture.shape
    if x < 0 or y < 0 or y + height > shot.shape[0] or x + width > shot.shape[1]:
        return picture.size
    return int(numpy.count_nonzero(shot[y:y + height, x:x + width] != picture))


def where_shown(shot, picture, near, reach=3):
    """Where the screenshot holds the picture pixel for pixel, searched within `reach` device
    pixels of `near` (x, y): the place (x, y), or None and the fewest pixels that differ at
    any place there."""
    best = None
    x0, y0 = round(near[0]), round(near[1])
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            count = differing(shot, picture, x0 + dx, y0 + dy)
            if count == 0:
                return (x0 + dx, y0 + dy), 0
            if best is None or count < best:
                best = count
    return None, best
