"""Checks what `cmake --install` puts in a staging folder: exactly the expected files in the
conventional places with the conventional modes, a desktop entry whose command, icon and
metainfo resolve inside the installation, icons of the sizes their folders say, and the
manual page compressed deterministically. Then installs again under another prefix and
checks that the desktop entry follows it.
Usage: check_install_tree.py CMAKE BUILD_DIR STAGE PREFIX WORK_DIR"""

import os
import re
import stat
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from support.packaging import (ICON_SIZES, check, check_deterministic_gzip, exec_argv,
                               expected_files, identity, main, metainfo_text, png_header,
                               read_desktop_action, read_desktop_entry, source_dir)

cmake, build, stage, prefix, work = sys.argv[1:]


def cached(name):
    """A variable of the build's CMake cache."""
    text = (Path(build) / "CMakeCache.txt").read_text(encoding="utf-8")
    found = re.search(rf"^{name}:\w+=(.*)$", text, re.MULTILINE)
    check(found, f"the build's cache has no {name}")
    return found.group(1)


source = source_dir()
made = Path(build) / "packaging"
APP_ID = identity(build)["app_id"]


def check_tree(root, prefix):
    top = Path(root + prefix)
    files = {str(p.relative_to(top)) for p in top.rglob("*") if not p.is_dir()}
    wanted = expected_files(bindir, debian, APP_ID)
    check(files == wanted, f"installed files differ from the expected ones:\n"
          f"  missing: {sorted(wanted - files)}\n  unexpected: {sorted(files - wanted)}")
    for path in [top, *top.rglob("*")]:
        mode = stat.S_IMODE(path.lstat().st_mode)
        if path.is_dir() or path == top / bindir / "swivlet":
            check(mode == 0o755, f"{path} has mode {mode:o}, not 755")
        else:
            check(mode == 0o644, f"{path} has mode {mode:o}, not 644")
    return top


def check_desktop_entry(root, top, prefix):
    entry = read_desktop_entry(top / f"share/applications/{APP_ID}.desktop")
    argv = exec_argv(entry)
    binary = f"{prefix}/{bindir}/swivlet"
    check(argv == [binary], f"Exec is {entry['Exec']!r}, not the installed binary {binary}")
    installed = Path(root + binary)
    check(installed.is_file() and os.access(installed, os.X_OK),
          f"Exec names {binary}, which is not an executable in the installation")
    check(Path(installed).read_bytes()[:4] == b"\x7fELF", f"{installed} is not an ELF binary")
    check(entry.get("Icon") == APP_ID, f"Icon is {entry.get('Icon')!r}, not {APP_ID}")
    check(entry.get("Terminal") == "false", "the desktop entry does not say Terminal=false")
    categories = entry.get("Categories", "").split(";")
    check({"Game", "LogicGame"} <= set(categories),
          f"Categories {entry.get('Categories')!r} lack Game and LogicGame")
    check(entry.get("Keywords", "").strip(";"), "the desktop entry has no Keywords")
    # The action for a keyboard without a keypad starts the same binary with the arrow layout.
    action = read_desktop_action(top / f"share/applications/{APP_ID}.desktop", "arrow-keys")
    check(exec_argv(action) == [binary, "--keys", "arrows"],
          f"the arrow keys' action runs {action.get('Exec')!r}, not {binary} --keys arrows")
    check(action.get("Name"), "the arrow keys' action has no Name")


def check_icons(top):
    for size in ICON_SIZES:
        icon = top / f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
        width, height, depth, colour_type = png_header(icon)
        check((width, height) == (size, size),
              f"{icon} is {width} x {height}, in the folder of {size} x {size}")
        check((depth, colour_type) == (8, 6), f"{icon} is not 8-bit RGBA")
    scalable = top / f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"
    check(scalable.read_bytes() == (source / "assets/icons/swivlet.svg").read_bytes(),
          f"{scalable} is not assets/icons/swivlet.svg")


def check_metainfo(top):
    root = ElementTree.parse(top / f"share/metainfo/{APP_ID}.metainfo.xml").getroot()
    check(metainfo_text(root, "id") == APP_ID, "the metainfo's id is not the desktop id")
    launchable = metainfo_text(root, "launchable")
    check(launchable == f"{APP_ID}.desktop", f"the metainfo launches {launchable}")
    check((top / "share/applications" / launchable).is_file(),
          f"the metainfo's launchable {launchable} is not installed")


def check_documents(top):
    check_deterministic_gzip(top / "share/man/man6/swivlet.6.gz", made / "swivlet.6")
    doc = top / "share/doc/swivlet"
    check((doc / "README").read_bytes() == (made / "README").read_bytes(),
          "the installed README is not the players' README")
    if debian:
        check_deterministic_gzip(doc / "changelog.gz", source / "CHANGELOG.md")
        check_deterministic_gzip(doc / "changelog.Debian.gz", made / "debian/changelog")
        check((doc / "copyright").read_bytes() == (made / "debian/copyright").read_bytes(),
              "copyright differs")
    else:
        for name in ("LICENSE", "CHANGELOG.md"):
            check((doc / name).read_bytes() == (source / name).read_bytes(), f"{name} differs")


def body():
    global bindir, debian
    bindir = cached("SWIVLET_INSTALL_BINDIR")
    debian = cached("SWIVLET_DEB").upper() in ("ON", "1", "TRUE", "YES", "Y")
    top = check_tree(stage, prefix)
    check_desktop_entry(stage, top, prefix)
    check_icons(top)
    check_metainfo(top)
    check_documents(top)

    # The desktop entry's command follows the prefix chosen at install time.
    other_root, other_prefix = f"{work}/other-prefix", "/opt/swivlet-elsewhere"
    subprocess.run(["rm", "-rf", other_root], check=True)
    result = subprocess.run([cmake, "--install", build, "--prefix", other_prefix],
                            env={**os.environ, "DESTDIR": other_root},
                            capture_output=True, text=True)
    check(result.returncode == 0, f"install under {other_prefix} failed:\n{result.stderr}")
    other_top = check_tree(other_root, other_prefix)
    check_desktop_entry(other_root, other_top, other_prefix)
    return (f"{len(expected_files(bindir, debian, APP_ID))} files under {prefix} and under "
            f"{other_prefix}, the desktop entry running {prefix}/{bindir}/swivlet and "
            f"{other_prefix}/{bindir}/swivlet")


main(body)
