"""Helpers shared by the packaging tests: what an installation holds, the files' formats, the
build's identity settings, and installing the package into a scratch root, never into the
machine."""

import configparser
import contextlib
import fcntl
import gzip
import hashlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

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


def identity(build_dir):
    """The identity settings a build was configured with (cmake/Identity.cmake): contact,
    homepage, screenshot_url and app_id."""
    path = Path(build_dir) / "packaging/identity.json"
    check(path.is_file(), f"{path} is missing: the build was not configured")
    return json.loads(path.read_text(encoding="utf-8"))


def expected_files(bindir, debian, app_id):
    """Every file an installation holds, relative to the prefix."""
    share = "share"
    files = {f"{bindir}/swivlet",
             f"{share}/applications/{app_id}.desktop",
             f"{share}/metainfo/{app_id}.metainfo.xml",
             f"{share}/man/man6/swivlet.6.gz",
             f"{share}/icons/hicolor/scalable/apps/{app_id}.svg"}
    files |= {f"{share}/icons/hicolor/{n}x{n}/apps/{app_id}.png" for n in ICON_SIZES}
    doc = f"{share}/doc/swivlet"
    if debian:
        files |= {f"{doc}/copyright", f"{doc}/changelog.gz", f"{doc}/changelog.Debian.gz",
                  f"{doc}/README", f"{share}/lintian/overrides/swivlet"}
    else:
        files |= {f"{doc}/LICENSE", f"{doc}/README", f"{doc}/CHANGELOG.md"}
    return files


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read_string(Path(path).read_text(encoding="utf-8"))
    check(parser.has_section("Desktop Entry"), f"{path} has no [Desktop Entry] group")
    return dict(parser["Desktop Entry"])


def read_desktop_action(path, action):
    """The group of one of a desktop entry's actions, which its Actions key must list."""
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    parser.read_string(Path(path).read_text(encoding="utf-8"))
    listed = parser.get("Desktop Entry", "Actions", fallback="").split(";")
    check(action in listed, f"{path} lists no action {action} in Actions")
    group = f"Desktop Action {action}"
    check(parser.has_section(group), f"{path} has no [{group}] group")
    return dict(parser[group])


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


# --- Installing into a scratch root ----------------------------------------------------------
# dpkg installs the package into a folder of the test's own with a package database of its
# own (--root), as any user (--force-not-root); the machine's packages, files and dpkg log
# are left alone, which machine_state() checks around every install.

LOCK_PATH = "/tmp/swivlet-dpkg-test.lock"


@contextlib.contextmanager
def machine_lock(timeout=600):
    """Held while the machine's state is compared before and after a scratch install, so that
    another test run on this machine that installs the package into it under the same lock
    cannot change that state in between. Opened read-only: any user may take it."""
    descriptor = os.open(LOCK_PATH, os.O_RDONLY | os.O_CREAT, 0o644)
    try:
        deadline = time.monotonic() + timeout
        while True:
            try:
                fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                check(time.monotonic() < deadline, f"{LOCK_PATH} stayed locked for {timeout} s")
                time.sleep(0.5)
        yield
    finally:
        os.close(descriptor)


def package_status(name="swivlet", admindir=None):
    """dpkg's status and version of the package ('not-installed' when dpkg knows nothing of
    it), in the machine's database or in the one at admindir."""
    command = ["dpkg-query"] + ([f"--admindir={admindir}"] if admindir else [])
    result = run(*command, "-W", "-f=${db:Status-Status} ${Version}", name, check_status=False)
    text = result.stdout.strip()
    return text if result.returncode == 0 and text and not text.startswith("not-installed") \
        else "not-installed"


def file_state(path):
    """What is at path: absent, a folder, a link and its target, or a file's mode and hash."""
    if not os.path.lexists(path):
        return "absent"
    if os.path.islink(path):
        return f"link to {os.readlink(path)}"
    if os.path.isdir(path):
        return "folder"
    try:
        digest = hashlib.sha256(Path(path).read_bytes()).hexdigest()
    except OSError as error:
        digest = f"unreadable ({error.strerror})"
    return f"file {os.stat(path).st_mode:o} {digest}"


def machine_state(deb):
    """The machine's swivlet as dpkg knows it, and what is at each path the package holds and
    at each path the machine's own swivlet installed: a scratch install must change none."""
    paths = {path for path, _, _, _ in deb_listing(deb)}
    status = package_status()
    if status != "not-installed":
        listed = run("dpkg-query", "-L", "swivlet", check_status=False).stdout.split()
        paths |= {path for path in listed if path.startswith("/")}
    return {"dpkg status": status, **{path: file_state(path) for path in sorted(paths)}}


class ScratchRoot:
    """An empty root with a dpkg database of its own, for dpkg to install into."""

    def __init__(self, folder):
        self.root = Path(folder)
        shutil.rmtree(self.root, ignore_errors=True)
        self.admindir = self.root / "var/lib/dpkg"
        for sub in ("info", "updates", "triggers"):
            (self.admindir / sub).mkdir(parents=True)
        for name in ("status", "available"):
            (self.admindir / name).touch()
        (self.root / "var/log").mkdir(parents=True)

    def dpkg(self, *arguments, check_status=True):
        # The root has no other packages, so the dependencies cannot be met there; it has no
        # interest in triggers either, and the package has no maintainer scripts.
        # dpkg will not run without ldconfig and start-stop-daemon on its PATH, and a user's
        # PATH does not name the system folders they are in.
        path = os.pathsep.join([os.environ.get("PATH", ""), "/usr/sbin", "/sbin"])
        return run("dpkg", f"--root={self.root}", f"--log={self.root}/var/log/dpkg.log",
                   "--force-not-root", "--force-script-chrootless", "--force-depends",
                   "--no-triggers", *arguments, check_status=check_status,
                   env={**os.environ, "PATH": path})

    def status(self):
        return package_status(admindir=self.admindir)

    def path(self, absolute):
        """Where an absolute path of the installed system is in the scratch root."""
        return self.root / str(absolute).lstrip("/")


def compare_states(before, after):
    changed = [f"{key}: {before.get(key)} -> {after.get(key)}"
               for key in sorted(set(before) | set(after)) if before.get(key) != after.get(key)]
    check(not changed, "the machine's swivlet changed during the test:\n  " + "\n  ".join(changed))


@contextlib.contextmanager
def scratch_installed(deb, folder):
    """The package installed into a fresh scratch root at folder for the body, purged
    afterwards; checks that the machine's swivlet (installed or not) stayed as it was."""
    # ctest and a user's kill end the test with SIGTERM: still compare and clean up then.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    with machine_lock():
        before = machine_state(deb)
        scratch = ScratchRoot(folder)
        try:
            scratch.dpkg("-i", str(deb))
            yield scratch
        finally:
            if scratch.status() != "not-installed":
                scratch.dpkg("-P", "swivlet", check_status=False)
            compare_states(before, machine_state(deb))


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


def debian_changelog_head(path):
    """(version, maintainer) of the newest entry of a Debian changelog (a build's
    packaging/debian/changelog, made from packaging/debian/changelog.in)."""
    text = Path(path).read_text(encoding="utf-8")
    head = re.match(r"swivlet \(([^)]+)\) \S+; urgency=\w+\n", text)
    check(head, f"{path} does not start with a swivlet entry")
    trailer = re.search(r"^ -- (.+?)  \w{3}, \d", text, re.MULTILINE)
    check(trailer, f"{path} has no maintainer line")
    return head.group(1), trailer.group(1)


def roff_text(text):
    """Text of a manual page's line as it reads: a backslash-hyphen is a hyphen-minus."""
    return text.replace("\\-", "-")
