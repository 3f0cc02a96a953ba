"""Installs the package with dpkg into a scratch root with a package database of its own,
checks that every file arrived intact with its mode, removes and purges it, and checks that
nothing it brought is left there. Runs as any user; the machine's own swivlet, installed or
not, is checked to be as it was before.
Usage: install_remove.py DEB_DIR WORK_DIR"""

import os
import stat
import sys

from support.packaging import (check, deb_listing, find_deb, main, run, scratch_installed)


def mode_of(perms):
    """The mode dpkg-deb -c shows as e.g. rwxr-xr-x."""
    return sum(1 << (8 - i) for i, letter in enumerate(perms) if letter != "-")


def body():
    deb_dir, work = sys.argv[1:]
    deb = find_deb(deb_dir)
    entries = deb_listing(deb)
    version = run("dpkg-deb", "-f", str(deb), "Version").stdout.strip()
    with scratch_installed(deb, os.path.join(work, "root")) as scratch:
        check(scratch.status() == f"installed {version}",
              f"dpkg says swivlet is {scratch.status()} in the scratch root, "
              f"not installed {version}")
        listed = set(scratch.dpkg("-L", "swivlet").stdout.split())
        for path, kind, perms, _ in entries:
            check(path in listed, f"dpkg -L does not list {path}")
            installed = scratch.path(path)
            check(installed.is_dir() if kind == "d" else installed.is_file(),
                  f"{path} is not in the scratch root after dpkg -i")
            mode = stat.S_IMODE(installed.stat().st_mode)
            check(mode == mode_of(perms), f"{path} has mode {mode:o}, the package {perms}")
        verify = scratch.dpkg("--verify", "swivlet", check_status=False)
        check(verify.returncode == 0 and not verify.stdout.strip(),
              f"dpkg --verify finds changed files:\n{verify.stdout}{verify.stderr}")

        scratch.dpkg("-r", "swivlet")
        check(scratch.status().split()[0] in ("config-files", "not-installed"),
              f"after dpkg -r swivlet is {scratch.status()}")
        for path, kind, _, _ in entries:
            if kind != "d":
                check(not os.path.lexists(scratch.path(path)), f"{path} is left after dpkg -r")

        scratch.dpkg("-P", "swivlet")
        check(scratch.status() == "not-installed", f"after dpkg -P swivlet is {scratch.status()}")
        # The root held nothing but dpkg's own folders before; that is all it may hold now.
        own = ("var", "var/lib", "var/lib/dpkg", "var/log")
        left = [name for name in (str(p.relative_to(scratch.root)) for p in scratch.root.rglob("*"))
                if name not in own and not name.startswith(("var/lib/dpkg/", "var/log/"))]
        check(not left, f"left behind after dpkg -P: {sorted(left)}")
        info = [p.name for p in (scratch.admindir / "info").glob("swivlet.*")]
        check(not info, f"dpkg's records left after dpkg -P: {info}")
    return (f"dpkg -i into a scratch root installed {len(entries)} paths intact, dpkg -r and "
            "dpkg -P removed them all; the machine's swivlet is as it was")


main(body)
