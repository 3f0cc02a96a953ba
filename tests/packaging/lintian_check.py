"""Runs lintian on the package, pedantic, failing on any error or warning.
Usage: lintian_check.py DEB_DIR"""

import subprocess
import sys

from support.packaging import find_deb

deb = find_deb(sys.argv[1])
command = ["lintian", "--pedantic", "--info",
           "--fail-on", "error,warning", str(deb)]
result = subprocess.run(command, capture_output=True, text=True)
print(" ".join(command))
print(result.stdout + result.stderr, end="")
if result.returncode != 0:
    print(f"FAILED: lintian exited with {result.returncode}", file=sys.stderr)
    sys.exit(1)
print("ok: lintian reports no error and no warning")
