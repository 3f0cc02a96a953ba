"""Checks that the places naming the game's version, release date, licence, makers, contact,
homepage and screenshot agree: the CMake project, CHANGELOG.md, the AppStream metainfo, the
manual page, the players' README, LICENSE and the Debian changelog and copyright, those made
from templates as the build made them, with the build's identity settings.
Usage: check_metadata.py PROJECT_VERSION BUILD_DIR"""

import datetime
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from support.packaging import (check, debian_changelog_head, identity, main, metainfo_text,
                               roff_text, source_dir)

version, build = sys.argv[1:]
source = source_dir()
made = Path(build) / "packaging"

# SPDX identifiers and the names Debian's copyright format gives the same licences.
DEBIAN_LICENCE_NAMES = {"MIT": "Expat", "BSD-2-Clause": "BSD-2-clause",
                        "BSD-3-Clause": "BSD-3-clause", "Apache-2.0": "Apache-2.0",
                        "Zlib": "Zlib", "ISC": "ISC"}


def read(name):
    return (source / name).read_text(encoding="utf-8")


def read_made(name):
    return (made / name).read_text(encoding="utf-8")


def email(text):
    found = re.search(r"<([^<>@\s]+@[^<>\s]+)>", text)
    check(found, f"no e-mail address in {text!r}")
    return found.group(1)


def body():
    # CHANGELOG.md: the newest release heading (Keep a Changelog: "## [x.y.z] - YYYY-MM-DD").
    headings = re.findall(r"^## \[([^\]]+)\](?: - (\S+))?", read("CHANGELOG.md"), re.MULTILINE)
    releases = [(v, d) for v, d in headings if v != "Unreleased"]
    check(releases, "CHANGELOG.md has no release heading")
    changelog_version, changelog_date = releases[0]
    check(changelog_version == version,
          f"CHANGELOG.md's newest release is {changelog_version}, the project is {version}")
    datetime.date.fromisoformat(changelog_date)

    # The metainfo's newest release.
    settings = identity(build)
    metainfo = ElementTree.parse(made / f"{settings['app_id']}.metainfo.xml").getroot()
    release = metainfo.find("releases/release")
    check(release is not None, "the metainfo has no release")
    check(release.get("version") == version,
          f"the metainfo's newest release is {release.get('version')}, the project is {version}")
    check(release.get("date") == changelog_date,
          f"the metainfo dates {version} {release.get('date')}, CHANGELOG.md {changelog_date}")

    # The manual page's header: .TH SWIVLET 6 <date> "Swivlet <version>" ...
    manual = read_made("swivlet.6")
    header = re.search(r'^\.TH SWIVLET 6 (\S+) "Swivlet ([^"]+)"', manual, re.MULTILINE)
    check(header, "the manual page has no .TH SWIVLET 6 <date> \"Swivlet <version>\" line")
    check(header.group(2) == version,
          f"the manual page is of Swivlet {header.group(2)}, the project is {version}")
    check(header.group(1) == changelog_date,
          f"the manual page is dated {header.group(1)}, the release {changelog_date}")

    # The Debian changelog's newest entry packages this version.
    debian_version, maintainer = debian_changelog_head(made / "debian/changelog")
    check(debian_version.rsplit("-", 1)[0] == version,
          f"the Debian changelog's newest entry is {debian_version}, "
          f"the project is {version}")

    # One licence: LICENSE's SPDX line, the metainfo, the Debian copyright.
    spdx = re.match(r"SPDX-License-Identifier: (\S+)\n", read("LICENSE"))
    check(spdx, "LICENSE does not start with an SPDX-License-Identifier line")
    licence = spdx.group(1)
    check(metainfo_text(metainfo, "project_license") == licence,
          f"the metainfo's project_license is not {licence}")
    copyright_text = read_made("debian/copyright")
    files_stanza = re.search(r"^Files: \*\n(?:.+\n)*?License: (\S+)", copyright_text,
                             re.MULTILINE)
    check(files_stanza and files_stanza.group(1) == DEBIAN_LICENCE_NAMES.get(licence),
          f"the Debian copyright does not license Files: * as "
          f"{DEBIAN_LICENCE_NAMES.get(licence)} (SPDX {licence})")

    # One maker and one contact, the build's.
    developer = metainfo_text(metainfo, "developer_name")
    check(metainfo_text(metainfo, "developer/name") == developer,
          f"the metainfo's developer is not named {developer}, as its developer_name")
    developer_id = metainfo.find("developer").get("id")
    check(developer_id == settings["app_id"].rsplit(".", 1)[0],
          f"the metainfo's developer id {developer_id} is not the domain of {settings['app_id']}")
    check(f"Copyright (c) 2026 {developer}" in read("LICENSE"),
          f"LICENSE's copyright line does not name {developer}")
    contact = metainfo_text(metainfo, "update_contact")
    check(contact == settings["contact"],
          f"the metainfo's contact is {contact}, the build's SWIVLET_CONTACT {settings['contact']}")
    check(metainfo_text(metainfo, "id") == settings["app_id"],
          f"the metainfo's id is not the build's SWIVLET_APP_ID {settings['app_id']}")
    upstream = re.search(r"^Upstream-Contact: (.+)$", copyright_text, re.MULTILINE)
    check(upstream, "the Debian copyright has no Upstream-Contact")
    for where, text in (("the Debian changelog's maintainer", maintainer),
                        ("the Debian copyright's Upstream-Contact", upstream.group(1))):
        check(text == f"{developer} <{contact}>",
              f"{where} is {text!r}, the metainfo says {developer} <{contact}>")
    readable_manual = roff_text(manual)
    check(email(readable_manual) == contact, "the manual page's contact differs")
    for line in readable_manual.splitlines():
        if "@" in line:
            check(f"<{contact}>" in line, f"the manual page names another address: {line}")
    readme = read_made("README")
    check(f"Contact: {contact}\n" in readme, "the players' README does not give the contact")

    # One homepage, the build's, and its screenshot.
    homepage = metainfo.find("url[@type='homepage']")
    check(homepage is not None and homepage.text.strip() == settings["homepage"],
          f"the metainfo's homepage is not the build's SWIVLET_HOMEPAGE {settings['homepage']}")
    source_field = re.search(r"^Source: (\S+)$", copyright_text, re.MULTILINE)
    check(source_field and source_field.group(1) == homepage.text.strip(),
          "the Debian copyright's Source is not the metainfo's homepage")
    check(f"\nHomepage: {settings['homepage']}\n" in readable_manual,
          "the manual page does not give the homepage")
    check(f"Homepage: {settings['homepage']}\n" in readme,
          "the players' README does not give the homepage")
    screenshot = metainfo.find("screenshots/screenshot/image")
    check(screenshot is not None and screenshot.text.strip() == settings["screenshot_url"],
          f"the metainfo's screenshot is not the build's SWIVLET_SCREENSHOT_URL "
          f"{settings['screenshot_url']}")
    return (f"version {version} of {changelog_date}, licence {licence}, "
            f"{developer} <{contact}>, {homepage.text.strip()}, {settings['screenshot_url']} "
            "agree everywhere")


main(body)
