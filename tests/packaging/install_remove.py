"""Installs the package into this machine with dpkg, checks that every file arrived intact,
removes and purges it, and checks that nothing it brought is left. Needs root; restores the
machine whatever happens.
Usage: install_remove.py DEB_DIR"""

import os
import sys
from pathlib import Path

sys.path.insert(0, os.path.dirname(__file__))
from packaging_test import (check, deb_listing, find_deb, installed, main,  # noqa: E402
                            package_status, run)


def body():
    deb = find_deb(sys.argv[1])
    entries = deb_listing(deb)
    # What the machine had before: whatever the package adds must be gone after the purge.
    existed_before = {path for path, _, _, _ in entries if os.path.lexists(path)}
    with installed(deb):
        check(package_status() == "installed", f"dpkg says swivlet is {package_status()}")
        listed = set(run("dpkg", "-L", "swivlet").stdout.split())
        for path, kind, _, _ in entries:
            check(path in listed, f"dpkg -L does not list {path}")
            check(os.path.isdir(path) if kind == "d" else os.path.isfile(path),
                  f"{path} is not on the machine after dpkg -i")
        verify = run("dpkg", "--verify", "swivlet", check_status=False)
        check(verify.returncode == 0 and not verify.stdout.strip(),
              f"dpkg --verify finds changed files:\n{verify.stdout}{verify.stderr}")

        run("dpkg", "-r", "swivlet")
        check(package_status() in ("config-files", "not-installed"),
              f"after dpkg -r swivlet is {package_status()}")
        for path, kind, _, _ in entries:
            if kind != "d":
                check(not os.path.lexists(path), f"{path} is left after dpkg -r")

        run("dpkg", "-P", "swivlet")
        check(package_status() == "not-installed", f"after dpkg -P swivlet is {package_status()}")
        # A folder the package made may stay only for files others put there (caches that
        # dpkg triggers write, as update-desktop-database does).
        left = [path for path, kind, _, _ in entries
                if path not in existed_before and os.path.lexists(path)
                and (kind != "d" or not os.listdir(path))]
        check(not left, f"left behind after dpkg -P: {left}")
        info = [p.name for p in Path("/var/lib/dpkg/info").glob("swivlet.*")]
        check(not info, f"dpkg's records left after dpkg -P: {info}")
    return (f"dpkg -i installed {len(entries)} paths intact, dpkg -r and dpkg -P removed "
            f"them all ({len(existed_before)} shared folders were there before)")


main(body)
