"""Runs appstreamcli's validator and passes only when it reports no issue at all, not even a
pedantic hint, with one exception: an AppStream older than 1.0 (Debian 12 has 0.16) does not
know 1.0's <developer> and says so ("unknown-tag developer"); the metainfo carries the
developer_name such a version reads beside it.
Usage: appstream_validate.py validate|validate-tree PATH"""

import re
import subprocess
import sys

command = ["appstreamcli", sys.argv[1], "--no-net", "--strict", "--pedantic", sys.argv[2]]
result = subprocess.run(command, capture_output=True, text=True)
output = result.stdout + result.stderr
print(output, end="")
version = subprocess.run(["appstreamcli", "--version"], capture_output=True, text=True).stdout
major = re.search(r"(\d+)\.\d+", version)
before_1_0 = major is not None and int(major.group(1)) < 1
issues = [line for line in output.splitlines() if re.match(r"\s*[EWIP]: ", line)]
known = [line for line in issues
         if before_1_0 and re.fullmatch(r"\s*I: [^:]+:\d+: unknown-tag developer", line)]
others = [line for line in issues if line not in known]
# --strict fails on the known info too: with it alone, the validation is otherwise clean.
clean = result.returncode == 0 and "Validation was successful" in output
if others or not (clean or (known and "Validation failed: infos: " in output)):
    print(f"FAILED: {' '.join(command)} exited with {result.returncode}, "
          f"{len(others)} issue(s)", file=sys.stderr)
    sys.exit(1)
if known:
    print(f"(AppStream {major.group(0)} does not know <developer>: {len(known)} such note)")
