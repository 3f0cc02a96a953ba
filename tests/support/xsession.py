"""Real-window test support: virtual X servers, the game's windows, screenshots and keys.

Each XServer is a private Xvfb on a free display (optionally with the openbox window
manager and a desktop dpi setting), so tests can run side by side and kill their own server.
Standard library only; the X tools come from Debian (xvfb, openbox, xdotool, x11-utils,
x11-apps, x11-xserver-utils).
"""

import os
import re
import struct
import subprocess
import time

BOX_TITLE = "Swivlet"


class XServer:
    def __init__(self, width=1024, height=768, dpi=96, wm=False, xft_dpi=None, depth=24):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{width}x{height}x{depth}", "-dpi", str(dpi)],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        try:
            if xft_dpi is not None:
                subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {xft_dpi}\n",
                               text=True, env=self.env, check=True)
            if wm:
                self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # openbox names its check window as it takes the screen, and gives that
                # window the focus once its start is over and it maps windows: a game started
                # before then waits for openbox, and under load can wait out its start's limit.
                def check_window():
                    match = re.search(r"window id # (0x[0-9a-f]+)", self.run(
                        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))
                    return int(match.group(1), 16) if match else None
                wait_for(lambda: check_window() is not None and
                         self.focused() == check_window(), 10, "openbox did not start")
            # The first key a new server gets through XTEST moves its keyboard over to the
            # XTEST device and sends every client a new keymap; openbox can lose a binding
            # pressed in that moment (Alt+F4 was lost 8 times in 100 on fresh servers, never
            # in 100 after one Shift). One Shift before any test's key settles it.
            self.key("shift")
        except BaseException:
            self.stop()
            raise

    @classmethod
    def shared(cls):
        """The server of $DISPLAY (scripts/test starts one), used but not owned."""
        display = os.environ.get("DISPLAY")
        if not display:
            raise AssertionError("DISPLAY is not set: scripts/test starts an X server for this")
        server = cls.__new__(cls)
        server.display, server.env = display, dict(os.environ)
        server.xvfb = server.wm = None
        sizes = re.findall(r"(Width|Height): (\d+)", server.run(["xwininfo", "-root"]))
        if len(sizes) != 2:
            raise AssertionError(f"the X server of DISPLAY={display} cannot be reached")
        server.width, server.height = (int(value) for _, value in sizes)
        return server

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        for process in (self.wm, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def run(self, command, check=False):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr}")
        return result.stdout

    def start(self, program, extra_env=None, arguments=(), **kwargs):
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([program, *arguments], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, **kwargs)

    def windows(self):
        """Every window in the tree: (id, name, width, height, x, y) with absolute x, y."""
        found = []
        pattern = re.compile(r'^\s+(0x[0-9a-f]+) (?:"(.*?)"|\(has no name\)).*?'
                             r'(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$')
        for line in self.run(["xwininfo", "-root", "-tree"]).splitlines():
            match = pattern.match(line)
            if match:
                wid, name, w, h, x, y = match.groups()
                found.append((int(wid, 16), name, int(w), int(h), int(x), int(y)))
        return found

    def viewable_at(self, window):
        """Where the window is on the screen, (x, y), if it is viewable; else None. A window
        manager puts a new window into a frame it has just made in the screen's corner, and
        moves the frame to its place before it maps it: until the window is viewable its
        place is not where the player will see it."""
        text = self.run(["xwininfo", "-id", str(window)])
        at = re.search(r"Absolute upper-left X:\s+(-?\d+)\s+Absolute upper-left Y:\s+(-?\d+)",
                       text)
        return (int(at.group(1)), int(at.group(2))) if "IsViewable" in text and at else None

    def placed(self, window, timeout=10):
        """Where the window is on the screen, (x, y), once it is viewable."""
        return wait_for(lambda: self.viewable_at(window), timeout,
                        f"window {window} did not become viewable")

    def wait_for_window(self, name, timeout=10, width=None, pid=None):
        """The first window of that name (and width, and owning process id when given), once
        it shows: (id, name, width, height, x, y), where it is viewable."""
        def find():
            for window in self.windows():
                if window[1] == name and (width is None or window[2] == width) and \
                        (pid is None or self.pid_of(window[0]) == pid):
                    at = self.viewable_at(window[0])
                    return window[:4] + at if at else None
            return None
        return wait_for(find, timeout, f"no window named {name!r} appeared")

    def pid_of(self, window):
        """The process id a window declares (_NET_WM_PID), or None."""
        match = re.search(r"= (\d+)", self.run(["xprop", "-id", str(window), "_NET_WM_PID"]))
        return int(match.group(1)) if match else None

    def boxes(self, owner):
        """The message boxes open over the window `owner`: windows titled like the game's
        boxes and transient for it (SDL marks its boxes so, with or without a window
        manager)."""
        found = []
        for window in self.windows():
            if window[1] == BOX_TITLE and window[0] != owner:
                hint = self.run(["xprop", "-id", str(window[0]), "WM_TRANSIENT_FOR"])
                match = re.search(r"window id # (0x[0-9a-f]+)", hint)
                if match and int(match.group(1), 16) == owner:
                    found.append(window)
        return found

    def focused(self):
        """The id of the window that has the keyboard focus, or None."""
        text = self.run(["xdotool", "getwindowfocus"]).strip()
        return int(text) if text.isdigit() else None

    def num_lock(self):
        """Whether the server's Num Lock is on."""
        match = re.search(r"Num Lock:\s+(on|off)", self.run(["xset", "q"], check=True))
        if match is None:
            raise RuntimeError("xset q shows no Num Lock state")
        return match.group(1) == "on"

    def key(self, *keys, window=None, delay_ms=30):
        """Types keys through XTEST to the focused window or, with `window`, sends them to
        that window (needed for a box that has no focus)."""
        command = ["xdotool", "key", "--delay", str(delay_ms)]
        if window is not None:
            command += ["--window", str(window)]
        self.run(command + list(keys), check=True)

    def screenshot(self, region=None):
        """The screen, or the (x, y, w, h) region of it, as rows of 0xRRGGBB."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                             check=True).stdout
        return parse_xwd(raw, region)

    def crop(self, x, y, w, h):
        return self.screenshot((x, y, w, h))


def wait_for(predicate, timeout, message):
    """The predicate's first true value within `timeout` seconds; else an AssertionError with
    the message (a callable gives it at that moment, with what it found then).

    Only a look that began once the time was up fails: under load one look (a screenshot)
    can take longer than the whole wait, and a look begun at the start would otherwise judge
    the game by what it showed then."""
    deadline = time.monotonic() + timeout
    while True:
        began = time.monotonic()
        value = predicate()
        if value:
            return value
        if began >= deadline:
            raise AssertionError(message() if callable(message) else message)
        time.sleep(0.05)


def settled_pixels(read, timeout, message):
    """The pixels `read()` gives once they have settled: two looks in a row alike, with more
    than two colours (a box drawn, not only its ground); else an AssertionError with the
    message, as wait_for."""
    looks = []

    def settled():
        looks.append(read())
        return len(looks) > 1 and looks[-1] == looks[-2] and \
            len({pixel for row in looks[-1] for pixel in row}) > 2
    wait_for(settled, timeout, message)
    return looks[-1]


def parse_xwd(raw, region=None):
    """The pixels of an xwd dump of the root window, or of a region of it, as rows of 0xRRGGBB.

    With several visuals on the screen (SDL's window takes a DirectColor one) xwd writes
    packed 24-bit pixels and the DirectColor map; a plain screen gives 32-bit TrueColor.
    """
    fields = struct.unpack(">25I", raw[:100])
    header_size, ncolors = fields[0], fields[19]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    visual_class, masks = fields[13], fields[14:17]
    if bits_per_pixel not in (24, 32):
        raise ValueError(f"xwd: {bits_per_pixel} bits per pixel not handled")
    step = bits_per_pixel // 8
    colours = [struct.unpack_from(">IHHHBB", raw, header_size + 12 * i) for i in range(ncolors)]
    data = raw[header_size + 12 * ncolors:]
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    direct_colour = visual_class == 5 and ncolors == 256
    # Under load a screen read pixel by pixel took seconds. Where each channel is a whole
    # byte of the pixel, a row's channels are read as byte slices, each through a table of
    # its 256 values (the map's column for a DirectColor visual), shifted into 0xRRGGBB.
    whole_bytes = all(mask == 0xff << shift and shift % 8 == 0
                      for mask, shift in zip(masks, shifts))
    if whole_bytes:
        at = [shift // 8 if order == "little" else step - 1 - shift // 8 for shift in shifts]
        tables = [[(colours[v][1 + c] >> 8 if direct_colour else v) << (16 - 8 * c)
                   for v in range(256)] for c in range(3)]

    def channels(pixel):
        values = [(pixel & mask) >> shift for mask, shift in zip(masks, shifts)]
        if direct_colour:  # each channel indexes its own column of the map
            values = [colours[v][1 + c] >> 8 for c, v in enumerate(values)]
        return (values[0] << 16) | (values[1] << 8) | values[2]

    x0, y0, w, h = region if region is not None else (0, 0, width, height)
    if x0 < 0 or y0 < 0 or x0 + w > width or y0 + h > height:
        raise ValueError(f"region {region} is not on the {width} x {height} screen")
    rows = []
    for y in range(y0, y0 + h):
        start = y * bytes_per_line + x0 * step
        line = data[start:start + w * step]
        if whole_bytes:
            red, green, blue = tables
            rows.append([red[r] | green[g] | blue[b] for r, g, b in
                         zip(line[at[0]::step], line[at[1]::step], line[at[2]::step])])
        else:
            rows.append([channels(int.from_bytes(line[i:i + step], order))
                         for i in range(0, w * step, step)])
    return rows


def write_ppm(path, rows):
    with open(path, "wb") as out:
        out.write(f"P6 {len(rows[0])} {len(rows)} 255\n".encode())
        for row in rows:
            out.write(bytes(c for p in row for c in ((p >> 16) & 255, (p >> 8) & 255, p & 255)))


def read_ppm(path):
    """A binary 8-bit PPM file as rows of 0xRRGGBB."""
    with open(path, "rb") as source:
        data = source.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)  # one blank after 255
    if header is None:
        raise ValueError(f"{path} is not a binary 8-bit PPM")
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    if len(pixels) != width * height * 3:
        raise ValueError(f"{path}: {len(pixels)} bytes of pixels for {width} x {height}")
    return [[int.from_bytes(pixels[i:i + 3], "big") for i in range(row, row + width * 3, 3)]
            for row in range(0, width * height * 3, width * 3)]


def end_status(process, timeout=5):
    """The exit status, or the negative signal number; fails if it does not end in time."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise AssertionError("the game did not end")
