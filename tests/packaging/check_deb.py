"""Checks the Debian package CPack made: its control fields, dependencies found by
dpkg-shlibdeps, exactly the expected files owned by root with Debian's modes, the documents
Debian wants, a stripped, hardened binary, and the identity settings it was built with (the
test builds it with other values than the defaults) in every file that names them, the game's
credits too, with none of the defaults left.
Usage: check_deb.py DEB_DIR PROJECT_VERSION WORK_DIR CONTACT HOMEPAGE SCREENSHOT_URL APP_ID"""

import gzip
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from support.packaging import (check, check_deterministic_gzip, deb_listing, debian_changelog_head,
                               exec_argv, expected_files, find_deb, identity, main, metainfo_text,
                               read_desktop_entry, roff_text, run, source_dir)

deb_dir, version, work, *wanted_identity = sys.argv[1:]
WANTED = dict(zip(("contact", "homepage", "screenshot_url", "app_id"), wanted_identity,
                  strict=True))
APP_ID = WANTED["app_id"]
source = source_dir()
made = Path(deb_dir) / "packaging"
# The defaults, which a package built with other values must not carry anywhere.
DEFAULTS = (b"swivlet@example.org", b"swivlet.example.org", b"org.example.swivlet")

# The libraries the game links, as Debian 12 names their packages.
SHARED_LIBRARY_PACKAGES = ("libc6", "libstdc++6", "libsdl2-2.0-0", "libfreetype6", "libgif7",
                           "libfontconfig1", "libx11-6")


def control_fields(deb):
    return {name: run("dpkg-deb", "-f", str(deb), name).stdout.strip()
            for name in ("Package", "Version", "Architecture", "Section", "Priority",
                         "Maintainer", "Depends", "Homepage", "Description")}


def check_control(deb):
    fields = control_fields(deb)
    debian_version, maintainer = debian_changelog_head(made / "debian/changelog")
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
    check(fields["Maintainer"] == f"The Swivlet developers <{WANTED['contact']}>",
          f"Maintainer is {fields['Maintainer']!r}, not at {WANTED['contact']}")
    check(fields["Homepage"] == WANTED["homepage"],
          f"Homepage is {fields['Homepage']!r}, not {WANTED['homepage']}")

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
    wanted = expected_files("games", True, APP_ID)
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
    check_deterministic_gzip(doc / "changelog.Debian.gz", made / "debian/changelog")
    check_deterministic_gzip(doc / "changelog.gz", source / "CHANGELOG.md")
    check_deterministic_gzip(root / "usr/share/man/man6/swivlet.6.gz", made / "swivlet.6")
    check((doc / "copyright").read_bytes() == (made / "debian/copyright").read_bytes(),
          "the package's copyright is not the build's packaging/debian/copyright")
    check_identity(root)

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
    # A binary that calls a function glibc fortifies calls its __*_chk twin; one that calls
    # none shows nothing, so then every library and the program of the game must have been
    # compiled with the flag.
    game_targets = ["swivlet", "swivlet_sdl", "swivlet_driver", "swivlet_render",
                    "swivlet_fontconfig", "swivlet_freetype", "swivlet_runtime", "swivlet_game"]
    unfortified = [target for target in game_targets
                   if "-D_FORTIFY_SOURCE=2" not in compile_flags(deb_dir, target)]
    check(re.search(r"\b__\w+_chk@", symbols) or not unfortified,
          f"the binary calls no fortified __*_chk function, and {unfortified} were compiled "
          "without _FORTIFY_SOURCE")


def compile_flags(build, target):
    """The C++ compiler's flags for a target of the package's build (its flags.make)."""
    flags = Path(build) / "CMakeFiles" / f"{target}.dir" / "flags.make"
    return " ".join(line for line in flags.read_text().splitlines()
                    if line.startswith("CXX_FLAGS"))


def check_identity(root):
    """The identity the package was built with, in each file that names it."""
    check(identity(deb_dir) == WANTED, f"the package's build was configured with "
          f"{identity(deb_dir)}, not with {WANTED}")
    contact, homepage = WANTED["contact"], WANTED["homepage"]
    metainfo = ElementTree.parse(root / f"usr/share/metainfo/{APP_ID}.metainfo.xml").getroot()
    for tag, value in (("id", APP_ID), ("update_contact", contact),
                       ("url[@type='homepage']", homepage),
                       ("screenshots/screenshot/image", WANTED["screenshot_url"]),
                       ("launchable", f"{APP_ID}.desktop")):
        check(metainfo_text(metainfo, tag) == value, f"the metainfo's {tag} is not {value}")
    entry = read_desktop_entry(root / f"usr/share/applications/{APP_ID}.desktop")
    check(entry.get("Icon") == APP_ID, f"the desktop entry's Icon is {entry.get('Icon')!r}")
    copyright_text = (root / "usr/share/doc/swivlet/copyright").read_text(encoding="utf-8")
    for line in (f"Upstream-Contact: The Swivlet developers <{contact}>", f"Source: {homepage}",
                 f"Copyright: 2026 The Swivlet developers <{contact}>"):
        check(f"\n{line}\n" in copyright_text, f"the copyright lacks {line!r}")
    manual = roff_text(gzip.decompress(
        (root / "usr/share/man/man6/swivlet.6.gz").read_bytes()).decode("utf-8"))
    for text in (f"The Swivlet developers <{contact}>.", f"Homepage: {homepage}"):
        check(text in manual, f"the manual page lacks {text!r}")
    readme = (root / "usr/share/doc/swivlet/README").read_text(encoding="utf-8")
    for text in (f"Homepage: {homepage}\n", f"Contact: {contact}\n"):
        check(text in readme, f"the players' README lacks {text!r}")

    # No file of the package keeps a default, compressed ones and the binary included.
    for path in sorted(p for p in root.rglob("*") if p.is_file()):
        data = path.read_bytes()
        if path.suffix == ".gz":
            data = gzip.decompress(data)
        for default in DEFAULTS:
            check(default not in data, f"{path.relative_to(root)} still has {default.decode()}")

    # The game's credits, in the message Esc shows, drawn by the same build's renderer.
    result = subprocess.run(["cmake", "--build", deb_dir, "--target", "swivlet_render_window"],
                            capture_output=True, text=True)
    check(result.returncode == 0, f"building the renderer failed:\n{result.stdout}{result.stderr}")
    report = run(str(Path(deb_dir) / "tools/swivlet_render_window"),
                 str(Path(work) / "farewell.png"), "27").stdout
    farewell = ("message: Thanks for playing Swivlet v.0.7! (c) 2026 The Swivlet developers, "
                f"{contact}")
    check(farewell in report.splitlines(), f"Esc does not show {farewell!r}:\n{report}")


def body():
    deb = find_deb(deb_dir)
    check_control(deb)
    check_contents(deb)
    check_extracted(deb)
    return (f"{deb.name}: control fields, {len(deb_listing(deb))} entries, hardened binary, "
            f"built for {WANTED['contact']}, {WANTED['homepage']}, {WANTED['app_id']}")


main(body)
