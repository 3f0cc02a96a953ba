"""Checks the Debian package CPack made: its control fields, dependencies found by
dpkg-shlibdeps, exactly the expected files owned by root with Debian's modes, the documents
Debian wants, and a stripped, hardened binary.
Usage: check_deb.py DEB_DIR PROJECT_VERSION WORK_DIR"""

import os
import re
import shutil
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from packaging_test import (APP_ID, check, check_deterministic_gzip,  # noqa: E402
                            deb_listing, debian_changelog_head, exec_argv, expected_files,
                            find_deb, main, read_desktop_entry, run, source_dir)

deb_dir, version, work = sys.argv[1:]
source = source_dir()

# The libraries the game links, as Debian 12 names their packages.
SHARED_LIBRARY_PACKAGES = ("libc6", "libstdc++6", "libsdl2-2.0-0", "libfreetype6", "libgif7",
                           "libfontconfig1", "libx11-6")


def control_fields(deb):
    return {name: run("dpkg-deb", "-f", str(deb), name).stdout.strip()
            for name in ("Package", "Version", "Architecture", "Section", "Priority",
                         "Maintainer", "Depends", "Homepage", "Description")}


def check_control(deb):
    fields = control_fields(deb)
    debian_version, maintainer = debian_changelog_head(source)
    check(fields["Package"] == "swivlet", f"Package is {fields['Package']}")
    check(fields["Version"] == debian_version and debian_version.startswith(version + "-"),
          f"Version is {fields['Version']}; the Debian changelog says {debian_version}, "
          f"the project {version}")
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    check(fields["Architecture"] == architecture, f"Architecture is {fields['Architecture']}")
    check(fields["Section"] == "games", f"Section is {fields['Section']!r}, not games")
    check(fields["Priority"] == "optional", f"Priority is {fields['Priority']!r}")
    check(fields["Maintainer"] == maintainer,
          f"Maintainer is {fields['Maintainer']!r}, the Debian changelog says {maintainer!r}")
    metainfo = ElementTree.parse(source / f"packaging/{APP_ID}.metainfo.xml").getroot()
    check(fields["Homepage"] == metainfo.find("url[@type='homepage']").text.strip(),
          "Homepage is not the metainfo's homepage")

    depends = {re.match(r"[a-z0-9.+-]+", d.strip()).group(0): d.strip()
               for d in fields["Depends"].split(",")}
    for package in SHARED_LIBRARY_PACKAGES:
        check(package in depends, f"Depends lacks {package} (dpkg-shlibdeps): "
              f"{fields['Depends']}")
        check(package == "libx11-6" or "(>=" in depends[package],
              f"{package} has no minimal version, as dpkg-shlibdeps gives: {depends[package]}")
    check("fonts-dejavu-core" in depends, "Depends lacks fonts-dejavu-core")


def check_contents(deb):
    entries = deb_listing(deb)
    files = {path.removeprefix("/usr/") for path, kind, _, _ in entries if kind != "d"}
    wanted = expected_files("games", debian=True)
    check(files == wanted, f"the package's files differ from the expected ones:\n"
          f"  missing: {sorted(wanted - files)}\n  unexpected: {sorted(files - wanted)}")
    for path, kind, perms, owner in entries:
        check(owner == "root/root", f"{path} is owned by {owner}")
        check(kind in "d-", f"{path} is neither a folder nor a plain file")
        expected = "rwxr-xr-x" if kind == "d" or path == "/usr/games/swivlet" else "rw-r--r--"
        check(perms == expected, f"{path} has permissions {perms}, not {expected}")


def check_extracted(deb):
    root = Path(work) / "extracted"
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    run("dpkg-deb", "-x", str(deb), str(root))
    doc = root / "usr/share/doc/swivlet"
    check_deterministic_gzip(doc / "changelog.Debian.gz", source / "packaging/debian/changelog")
    check_deterministic_gzip(doc / "changelog.gz", source / "CHANGELOG.md")
    check_deterministic_gzip(root / "usr/share/man/man6/swivlet.6.gz", source / "packaging/swivlet.6")
    check((doc / "copyright").read_bytes() == (source / "packaging/debian/copyright").read_bytes(),
          "the package's copyright is not packaging/debian/copyright")

    entry = read_desktop_entry(root / f"usr/share/applications/{APP_ID}.desktop")
    check(exec_argv(entry) == ["/usr/games/swivlet"],
          f"the package's desktop entry runs {entry['Exec']!r}, not /usr/games/swivlet")

    binary = root / "usr/games/swivlet"
    sections = run("readelf", "-SW", str(binary)).stdout
    check(".symtab" not in sections and ".debug_" not in sections,
          "the binary is not stripped (it has a symbol table or debug sections)")
    header = run("readelf", "-hW", str(binary)).stdout
    dynamic = run("readelf", "-dW", str(binary)).stdout
    check(re.search(r"Type:\s+DYN", header) and re.search(r"FLAGS_1\).*\bPIE\b", dynamic),
          "the binary is not a position-independent executable")
    check(re.search(r"\(FLAGS\).*\bBIND_NOW\b|FLAGS_1\).*\bNOW\b", dynamic),
          "the binary is not linked with -z now (BIND_NOW)")
    segments = run("readelf", "-lW", str(binary)).stdout
    check("GNU_RELRO" in segments, "the binary is not linked with -z relro (no GNU_RELRO)")
    symbols = run("readelf", "--dyn-syms", "-W", str(binary)).stdout
    check(re.search(r"\b__stack_chk_fail\b", symbols),
          "the binary calls no __stack_chk_fail: built without the stack protector")
    check(re.search(r"\b__\w+_chk@", symbols),
          "the binary calls no fortified __*_chk function: built without _FORTIFY_SOURCE")


def body():
    deb = find_deb(deb_dir)
    check_control(deb)
    check_contents(deb)
    check_extracted(deb)
    return f"{deb.name}: control fields, {len(deb_listing(deb))} entries, hardened binary"


main(body)
