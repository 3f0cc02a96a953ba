"""The browser tests' harness: the site on a local web server, and a headless Chromium driven
through the DevTools protocol (Debian's python3-websocket; no npm package).

Chromium starts with a fresh profile and everything that would reach the internet turned
off; the tests also check that the page asks for nothing but the local server's files.
"""

import base64
import ctypes
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

SITE = os.environ.get("SWIVLET_WEB_SITE", "build-web/site")
CHROMIUM = os.environ.get("SWIVLET_CHROMIUM", "/usr/bin/chromium")

FLAGS = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--no-default-browser-check", "--mute-audio", "--remote-debugging-port=0",
         "--window-size=400,300"]


class Site:
    """The static site on an http server bound to 127.0.0.1, on a free port, in a thread."""

    def __init__(self, folder=SITE, extra=None, types=None, port=0):
        """`extra` maps more paths (as "/host.html") to the HTML text served there; `types`
        maps file endings (as ".wasm") to the Content-Type they are served with instead of
        the usual one; `port`: the one a server stopped before had (the same origin), or 0
        for a free one."""
        if not os.path.isfile(os.path.join(folder, "index.html")):
            raise AssertionError(f"no site in {folder}: run scripts/build-web")
        self.folder = os.path.abspath(folder)
        extra = extra or {}
        # Once stopped, a connection the browser opened ahead (a preconnect the server
        # accepted before it stopped) gets no answer either.
        self.stopped = stopped = threading.Event()

        class Quiet(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              **(types or {})}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                if stopped.is_set():
                    self.close_connection = True
                    return None
                if self.path not in extra:
                    return super().do_GET()
                body = extra[self.path].encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return None

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Quiet)
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.url = self.origin + "/index.html"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.stopped.set()
        self.server.shutdown()
        self.server.server_close()


def end_with_the_harness():
    """Runs in the child before Chromium starts: it is killed when the harness ends, also
    when the harness itself is killed (a test's timeout) before it can stop it."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Browser:
    """A headless Chromium of its own: fresh profile, DevTools on a free port."""

    def __init__(self, scale=None):
        self.profile = tempfile.mkdtemp(prefix="swivlet-web-")
        flags = FLAGS + [f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        if scale is not None:
            flags.append(f"--force-device-scale-factor={scale}")
        self.process = subprocess.Popen([CHROMIUM, *flags, "about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, preexec_fn=end_with_the_harness)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.process.poll() is not None:
                errors = self.process.stderr.read().decode(errors="replace")
                self.stop()
                raise AssertionError(f"chromium ended at start: {errors[-2000:]}")
            if time.monotonic() > deadline:
                self.stop()
                raise AssertionError("chromium opened no DevTools port")
            time.sleep(0.05)
        with open(port_file) as lines:
            self.port = int(lines.readline())

    def new_page(self, background=False):
        """A new tab; `background`: opened behind the others, hidden until brought to the
        front (Page.bringToFront)."""
        if not background:
            request = urllib.request.Request(
                f"http://127.0.0.1:{self.port}/json/new?about:blank", method="PUT")
            with urllib.request.urlopen(request, timeout=10) as answer:
                target = json.load(answer)
            return Page(target["webSocketDebuggerUrl"])
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/version",
                                    timeout=10) as answer:
            browser_url = json.load(answer)["webSocketDebuggerUrl"]
        browser = websocket.create_connection(browser_url, timeout=30, suppress_origin=True)
        try:
            browser.send(json.dumps({"id": 1, "method": "Target.createTarget",
                                     "params": {"url": "about:blank", "background": True}}))
            while True:
                message = json.loads(browser.recv())
                if message.get("id") == 1:
                    break
        finally:
            browser.close()
        if "error" in message:
            raise AssertionError(f"Target.createTarget: {message['error']}")
        return Page(f"ws://127.0.0.1:{self.port}/devtools/page/"
                    f"{message['result']['targetId']}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab, spoken to over its DevTools WebSocket."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.requests = []  # every URL the page asked for
        self.send("Page.enable")
        self.send("Network.enable")
        self.send("Runtime.enable")

    def close(self):
        self.socket.close()

    def send(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise AssertionError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.note(message)

    def note(self, message):
        method = message.get("method")
        if method == "Network.requestWillBeSent":
            self.requests.append(message["params"]["request"]["url"])
        elif method is not None:
            self.events.append(message)

    def before_load(self, script):
        """Runs `script` in every document this page loads, before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", source=script)

    def open(self, url, timeout=30):
        self.events.clear()
        self.send("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete'", timeout, "the page did not load")

    def evaluate(self, expression, context=None):
        """The value of `expression`, run in the page's document or in the execution context
        `context` (a frame's)."""
        options = {} if context is None else {"contextId": context}
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True, **options)
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, message):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError(message)
            time.sleep(0.05)

    def canvas(self, element="screen"):
        """The canvas's pixels as rows of 0xRRGGBB."""
        encoded = self.evaluate(f"""(() => {{
            const canvas = document.getElementById({json.dumps(element)});
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                               canvas.height).data;
            let bytes = '';
            for (let i = 0; i < data.length; i += 4) {{
                bytes += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
            }}
            return [canvas.width, btoa(bytes)];
        }})()""")
        width, raw = encoded[0], base64.b64decode(encoded[1])
        row_bytes = width * 3
        return [[int.from_bytes(raw[i:i + 3], "big") for i in range(row, row + row_bytes, 3)]
                for row in range(0, len(raw), row_bytes)]

    def key(self, code, key, virtual_key, location=0, modifiers=0, kinds=("rawKeyDown", "keyUp"),
            repeat=False):
        """One key pressed and let go, as the keyboard would send it (or only pressed, or
        only let go, with `kinds`; `repeat`: the presses are the auto-repeat of a held key)."""
        # The protocol's location tells left from right only: the keypad's (3) is isKeypad.
        common = dict(code=code, key=key, windowsVirtualKeyCode=virtual_key,
                      nativeVirtualKeyCode=virtual_key, location=location,
                      isKeypad=location == 3, modifiers=modifiers, autoRepeat=repeat)
        for kind in kinds:
            self.send("Input.dispatchKeyEvent", type=kind, **common)

    def view(self, width, height, scale):
        """Makes the tab's view `width` × `height` CSS pixels at that device-pixel ratio, as a
        smaller window or a zoom would."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)
        self.wait_for(f"innerWidth === {width} && devicePixelRatio === {scale}", 5,
                      "the view did not change")

    def tap(self, x, y):
        """A finger put down and lifted at one place."""
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def wheel(self, x, y, right, down):
        """The mouse's wheel turned over a place, scrolling by CSS pixels."""
        self.send("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=right,
                  deltaY=down)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)


class Frame:
    """The frame of `origin` inside a page: scripts run in the frame's own document (of
    another origin too), as they do in a page's; input goes to the page, which routes it."""

    def __init__(self, page, origin, timeout=10):
        self.page = page
        deadline = time.monotonic() + timeout
        while True:
            contexts = [event["params"]["context"]["id"] for event in page.events
                        if event["method"] == "Runtime.executionContextCreated"
                        and event["params"]["context"]["origin"] == origin
                        and event["params"]["context"]["auxData"].get("isDefault")]
            if contexts:
                self.context = contexts[-1]
                return
            if time.monotonic() >= deadline:
                raise AssertionError(f"no frame of {origin} in the page")
            page.evaluate("0")  # reads the events that have come meanwhile
            time.sleep(0.05)

    def evaluate(self, expression):
        return self.page.evaluate(expression, self.context)

    wait_for = Page.wait_for
    canvas = Page.canvas


# The game's keys as the browser reports them: (code, key, windowsVirtualKeyCode, location).
# The keypad's with Num Lock on report their digits.
ESCAPE, F1, F5 = 27, 112, 116
SKIN1, SKIN2, SKIN3, SKIN4 = 49, 50, 51, 52
DOWN, LEFT, CLOCKWISE, RIGHT, COUNTERCLOCKWISE, UP = 98, 100, 101, 102, 103, 104
KEYS = {
    ESCAPE: ("Escape", "Escape", 27, 0), F1: ("F1", "F1", 112, 0), F5: ("F5", "F5", 116, 0),
    SKIN1: ("Digit1", "1", 49, 0), SKIN2: ("Digit2", "2", 50, 0),
    SKIN3: ("Digit3", "3", 51, 0), SKIN4: ("Digit4", "4", 52, 0),
    DOWN: ("Numpad2", "2", 98, 3), LEFT: ("Numpad4", "4", 100, 3),
    CLOCKWISE: ("Numpad5", "5", 101, 3), RIGHT: ("Numpad6", "6", 102, 3),
    COUNTERCLOCKWISE: ("Numpad7", "7", 103, 3), UP: ("Numpad8", "8", 104, 3),
}
# The same keypad keys with Num Lock off: the navigation keys.
NUM_LOCK_OFF = {
    DOWN: ("Numpad2", "ArrowDown", 40, 3), LEFT: ("Numpad4", "ArrowLeft", 37, 3),
    CLOCKWISE: ("Numpad5", "Clear", 12, 3), RIGHT: ("Numpad6", "ArrowRight", 39, 3),
    COUNTERCLOCKWISE: ("Numpad7", "Home", 36, 3), UP: ("Numpad8", "ArrowUp", 38, 3),
}
RETURN = ("Enter", "Enter", 13, 0)
SPACE = ("Space", " ", 32, 0)


def type_keys(page, codes, table=None):
    for code in codes:
        page.key(*(table or KEYS)[code])

