"""Installs the package with dpkg into a scratch root, starts the game as a desktop would, with
the command of its installed desktop entry (the binary it names taken from the scratch root)
and then with that of the entry's action for the arrow keys, under an X server of this test's
own, checks that its window appears with the title, class
and size a desktop expects, ends it with SIGTERM and expects status 0. Runs as any user; the
machine's own swivlet is left as it was.
Usage: launch_installed.py DEB_DIR WORK_DIR"""

import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

from support.packaging import (Failure, check, exec_argv, find_deb, identity, main,
                               read_desktop_action, read_desktop_entry, scratch_installed)

deb_dir, work = sys.argv[1:]
WINDOW = re.compile(r'^\s*0x[0-9a-f]+ "Swivlet": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)\+',
                    re.MULTILINE)


def start_x_server(log):
    """An Xvfb on a free display, as its -displayfd reports it; returns (process, display)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "1024x768x24", "-dpi", "96"],
        pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    deadline = time.monotonic() + 20
    number = b""
    while not number.endswith(b"\n"):
        check(time.monotonic() < deadline and server.poll() is None, "Xvfb did not start")
        chunk = os.read(read_end, 16)
        check(chunk, "Xvfb closed -displayfd without naming a display")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def stop(process):
    if process.poll() is None:
        process.kill()
    process.wait()


def body():
    deb = find_deb(deb_dir)
    Path(work).mkdir(parents=True, exist_ok=True)
    app_id = identity(deb_dir)["app_id"]
    with scratch_installed(deb, Path(work) / "root") as scratch, \
            open(Path(work) / "xvfb.log", "w") as log:
        path = scratch.path(f"/usr/share/applications/{app_id}.desktop")
        entry = read_desktop_entry(path)
        server, display = start_x_server(log)
        try:
            said = [launch(scratch, display, entry, entry)]
            # The action for a keyboard without a keypad starts the same game.
            said.append(launch(scratch, display, read_desktop_action(path, "arrow-keys"), entry))
            return "; ".join(said)
        finally:
            stop(server)


def launch(scratch, display, command, entry):
    """Starts the game with the Exec of `command` (the entry or one of its actions), checks its
    window and ends it with SIGTERM; what it saw."""
    argv = exec_argv(command)
    check(argv[0] == "/usr/games/swivlet", f"the desktop entry runs {argv[0]}")
    argv[0] = str(scratch.path(argv[0]))

    def window_tree():
        return subprocess.run(["xwininfo", "-root", "-tree", "-display", display],
                              capture_output=True, text=True).stdout
    # The window of a game before this one is gone first: this game's must be its own.
    deadline = time.monotonic() + 10
    while WINDOW.search(window_tree()):
        check(time.monotonic() < deadline, "the last game's window stayed after it ended")
        time.sleep(0.1)
    game = None
    try:
        # The environment of a desktop session, without the game's folder in PATH: the
        # entry must start the game by itself.
        environment = {"DISPLAY": display, "HOME": work, "PATH": "/usr/bin:/bin",
                       "LANG": "C.UTF-8"}
        game = subprocess.Popen(argv, env=environment, cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 30
        window = None
        while window is None:
            if game.poll() is not None:
                raise Failure(f"{command['Exec']} exited with {game.returncode} before its "
                              f"window appeared:\n{game.stdout.read()}")
            check(time.monotonic() < deadline, "no window \"Swivlet\" within 30 s")
            window = WINDOW.search(window_tree())
            time.sleep(0.1)
        instance, window_class, width, height = window.groups()
        check((instance, window_class) == ("swivlet", "swivlet"),
              f"the window's WM_CLASS is ({instance!r}, {window_class!r})")
        check(entry.get("StartupWMClass") == window_class,
              f"StartupWMClass={entry.get('StartupWMClass')} does not match the window's "
              f"class {window_class}")
        check((width, height) == ("179", "98"), f"the window is {width} x {height}")

        game.send_signal(signal.SIGTERM)
        try:
            status = game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within 10 s of SIGTERM") from None
        check(status == 0, f"the game ended with status {status} on SIGTERM, not 0:\n"
              f"{game.stdout.read()}")
        game.stdout.close()
        game = None
        return (f"{command['Exec']} opened {window.group(0).strip()} on {display} and "
                "ended with status 0 on SIGTERM")
    finally:
        if game is not None:
            stop(game)


main(body)
