"""Helpers shared by the packaging tests: what an installation holds, the files' formats, and
the machine-wide care the dpkg tests take."""

import configparser
import contextlib
import fcntl
import gzip
import os
import re
import shlex
import signal
import subprocess
import sys
import time
from pathlib import Path

APP_ID = "org.example.swivlet"
ICON_SIZES = (32, 48, 64, 128, 256)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(body):
    """Runs body(), turning a Failure into a clear message and exit status 1; prints what
    body() returns, a summary of what it saw, on success."""
    try:
        summary = body()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"ok: {summary}" if summary else "ok")


def run(*command, check_status=True, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if check_status and result.returncode != 0:
        raise Failure(f"{shlex.join(map(str, command))} exited with {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result


def expected_files(bindir, debian):
    """Every file an installation holds, relative to the prefix."""
    share = "share"
    files = {f"{bindir}/swivlet",
             f"{share}/applications/{APP_ID}.desktop",
             f"{share}/metainfo/{APP_ID}.metainfo.xml",
             f"{share}/man/man6/swivlet.6.gz"}
    files |= {f"{share}/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}
    doc = f"{share}/doc/swivlet"
    if debian:
        files |= {f"{doc}/copyright", f"{doc}/changelog.gz", f"{doc}/changelog.Debian.gz",
                  f"{doc}/README.md", f"{share}/lintian/overrides/swivlet"}
    else:
        files |= {f"{doc}/LICENSE", f"{doc}/README.md", f"{doc}/CHANGELOG.md"}
    return files


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read_string(Path(path).read_text(encoding="utf-8"))
    check(parser.has_section("Desktop Entry"), f"{path} has no [Desktop Entry] group")
    return dict(parser["Desktop Entry"])


def exec_argv(entry):
    """The command line of a desktop entry's Exec, which must use no field codes."""
    command = entry.get("Exec", "")
    check(command, "the desktop entry has no Exec")
    check("%" not in command, f"Exec uses field codes, which the game takes none of: {command}")
    return shlex.split(command)


def check_deterministic_gzip(path, original):
    """path is original compressed by gzip -9n: no name, no time stamp, best compression."""
    data = Path(path).read_bytes()
    check(data[:3] == b"\x1f\x8b\x08", f"{path} is not gzip data")
    flags, mtime, extra_flags = data[3], int.from_bytes(data[4:8], "little"), data[8]
    check(flags & 0x08 == 0, f"{path} records a file name (gzip without -n)")
    check(mtime == 0, f"{path} records a time stamp {mtime} (gzip without -n)")
    check(extra_flags == 2, f"{path} was not compressed with -9 (XFL={extra_flags})")
    check(gzip.decompress(data) == Path(original).read_bytes(),
          f"{path} does not decompress to {original}")


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG file."""
    data = Path(path).read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path} is not a PNG")
    return (int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big"),
            data[24], data[25])


def metainfo_text(root, tag):
    element = root.find(tag)
    check(element is not None and element.text, f"the metainfo has no <{tag}>")
    return element.text.strip()


# --- Installing into this machine ----------------------------------------------------------

LOCK_PATH = "/tmp/swivlet-dpkg-test.lock"


def require_root():
    check(os.geteuid() == 0,
          "this test installs the package into this machine with dpkg and must run as root "
          "(CI runs as root); it did not run")


@contextlib.contextmanager
def machine_lock(timeout=300):
    """Serialises the tests that install the package, also across test runs of other builds
    on this machine."""
    with open(LOCK_PATH, "a") as lock:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                check(time.monotonic() < deadline, f"{LOCK_PATH} stayed locked for {timeout} s")
                time.sleep(0.5)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


def package_status(name="swivlet"):
    """dpkg's status of the package: 'not-installed' when dpkg knows nothing of it."""
    result = run("dpkg-query", "-W", "-f=${db:Status-Status}", name, check_status=False)
    return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() \
        else "not-installed"


@contextlib.contextmanager
def installed(deb):
    """The package installed for the body and purged afterwards, whatever happens. Refuses to
    touch a machine that has the package already, rather than remove someone's install."""
    require_root()
    # ctest and a user's kill end the test with SIGTERM: purge on the way out then too.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    with machine_lock():
        status = package_status()
        check(status == "not-installed",
              f"swivlet is already on this machine (dpkg status {status}); this test will not "
              "replace it. Remove it with 'dpkg -P swivlet' and run the test again")
        try:
            run("dpkg", "-i", str(deb))
            yield
        finally:
            if package_status() != "not-installed":
                subprocess.run(["dpkg", "-P", "swivlet"], capture_output=True)
            check(package_status() == "not-installed", "could not purge swivlet afterwards")


def deb_listing(deb):
    """The entries of the package's data: (absolute path, type 'd', '-' or 'l', permissions as
    dpkg-deb -c shows them, e.g. 'rwxr-xr-x', owner/group)."""
    entries = []
    for line in run("dpkg-deb", "-c", str(deb)).stdout.splitlines():
        fields = line.split(None, 5)
        check(len(fields) == 6, f"unexpected listing line: {line}")
        perms, owner, name = fields[0], fields[1], fields[5].split(" -> ")[0]
        path = "/" + name.removeprefix("./").rstrip("/")
        if path != "/":
            entries.append((path, perms[0], perms[1:], owner))
    return entries


def find_deb(directory):
    debs = sorted(Path(directory).glob("swivlet_*.deb"))
    check(len(debs) == 1, f"expected one swivlet_*.deb in {directory}, found {len(debs)}")
    return debs[0]


def source_dir():
    return Path(__file__).resolve().parents[2]


def debian_changelog_head(source):
    """(version, maintainer) of the newest entry of packaging/debian/changelog."""
    text = (Path(source) / "packaging/debian/changelog").read_text(encoding="utf-8")
    head = re.match(r"swivlet \(([^)]+)\) \S+; urgency=\w+\n", text)
    check(head, "packaging/debian/changelog does not start with a swivlet entry")
    trailer = re.search(r"^ -- (.+?)  \w{3}, \d", text, re.MULTILINE)
    check(trailer, "packaging/debian/changelog has no maintainer line")
    return head.group(1), trailer.group(1)
