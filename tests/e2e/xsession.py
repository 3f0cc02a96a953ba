"""Real-window test support: virtual X servers, windows, screenshots and keys.

Each XServer is a private Xvfb on a free display (optionally with the openbox window
manager and a desktop dpi setting), so tests can run side by side and kill their own server.
Standard library only; the X tools come from Debian (xvfb, openbox, xdotool, x11-utils,
x11-apps, x11-xserver-utils).
"""

import os
import re
import signal
import struct
import subprocess
import tempfile
import time


class XServer:
    def __init__(self, width=1024, height=768, dpi=96, wm=False, xft_dpi=None):
        self.width, self.height = width, height
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{width}x{height}x24", "-dpi", str(dpi)],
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
        if xft_dpi is not None:
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {xft_dpi}\n", text=True,
                           env=self.env, check=True)
        if wm:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 10, "openbox did not start")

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

    def start(self, program, extra_env=None, **kwargs):
        env = dict(self.env, **(extra_env or {}))
        return subprocess.Popen([program], env=env, stdout=subprocess.PIPE,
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

    def wait_for_window(self, name, timeout=10, width=None):
        def find():
            for window in self.windows():
                if window[1] == name and (width is None or window[2] == width):
                    return window
            return None
        return wait_for(find, timeout, f"no window named {name!r} appeared")

    def key(self, *keys, window=None, delay_ms=30):
        command = ["xdotool", "key", "--delay", str(delay_ms)]
        if window is not None:
            command += ["--window", str(window)]
        self.run(command + list(keys), check=True)

    def screenshot(self):
        """The whole screen as (width, height, rows of 0xRRGGBB)."""
        raw = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                             check=True).stdout
        return parse_xwd(raw)

    def crop(self, x, y, w, h):
        width, _, rows = self.screenshot()
        del width
        return [row[x:x + w] for row in rows[y:y + h]]


def wait_for(predicate, timeout, message):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(message)


def parse_xwd(raw):
    fields = struct.unpack(">25I", raw[:100])
    header_size, ncolors = fields[0], fields[19]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    if bits_per_pixel != 32:
        raise ValueError(f"xwd: {bits_per_pixel} bits per pixel not handled")
    data = raw[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = struct.unpack_from(f"{order}{width}I", data, y * bytes_per_line)
        rows.append([(((p & red_mask) >> rs) << 16) | (((p & green_mask) >> gs) << 8) |
                     ((p & blue_mask) >> bs) for p in line])
    return width, height, rows


def write_ppm(path, rows):
    with open(path, "wb") as out:
        out.write(f"P6 {len(rows[0])} {len(rows)} 255\n".encode())
        for row in rows:
            out.write(bytes(c for p in row for c in ((p >> 16) & 255, (p >> 8) & 255, p & 255)))


def read_ppm(path):
    with open(path, "rb") as source:
        data = source.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return [[(pixels[(y * width + x) * 3] << 16) | (pixels[(y * width + x) * 3 + 1] << 8) |
             pixels[(y * width + x) * 3 + 2] for x in range(width)] for y in range(height)]


def end_status(process, timeout=5):
    """The exit status, or the negative signal number; fails if it does not end in time."""
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise AssertionError("the game did not end")
