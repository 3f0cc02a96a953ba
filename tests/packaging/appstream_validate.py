"""Runs appstreamcli's validator and passes only when it exits 0 and reports no issue at all,
not even a pedantic hint.
Usage: appstream_validate.py validate|validate-tree PATH"""

import re
import subprocess
import sys

command = ["appstreamcli", sys.argv[1], "--no-net", "--strict", "--pedantic", sys.argv[2]]
result = subprocess.run(command, capture_output=True, text=True)
output = result.stdout + result.stderr
print(output, end="")
issues = [line for line in output.splitlines() if re.match(r"\s*[EWIP]: ", line)]
if result.returncode != 0 or issues or "Validation was successful" not in output:
    print(f"FAILED: {' '.join(command)} exited with {result.returncode}, "
          f"{len(issues)} issue(s)", file=sys.stderr)
    sys.exit(1)
