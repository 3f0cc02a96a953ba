#!/usr/bin/python3
"""Writes the site's service worker: the template with the digests of the site's files and a
cache name made from them, so that every build that changes a file has a cache of its own.
The files after --later are kept when the page first fetches them, not when the worker starts.

Usage: offline.py TEMPLATE SITE_FOLDER FILE... [--later FILE...]"""

import base64
import hashlib
import json
import os
import sys


def main(template, site, files):
    later = files[files.index("--later") + 1:] if "--later" in files else []
    files = files[:files.index("--later")] if "--later" in files else files
    digests, later_digests = {}, {}
    whole = hashlib.sha256()
    for name in files + later:
        with open(os.path.join(site, name), "rb") as contents:
            digest = hashlib.sha256(contents.read()).digest()
        (later_digests if name in later else digests)[name] = (
            "sha256-" + base64.b64encode(digest).decode())
        whole.update(name.encode() + b"\0" + digest)
    with open(template, encoding="utf-8") as source:
        text = source.read()
    text = text.replace("'@CACHE@'", json.dumps("swivlet-" + whole.hexdigest()[:16]))
    text = text.replace("@FILES@", json.dumps(digests, indent=1))
    text = text.replace("@LATER@", json.dumps(later_digests, indent=1))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
