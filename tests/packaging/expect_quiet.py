"""Runs a checker that reports problems by printing them: passes only when it exits 0 and
prints nothing at all, on stdout or stderr.
Usage: expect_quiet.py COMMAND [ARG...]"""

import subprocess
import sys

command = sys.argv[1:]
result = subprocess.run(command, capture_output=True, text=True)
output = result.stdout + result.stderr
if result.returncode != 0 or output:
    print(f"FAILED: {' '.join(command)} exited with {result.returncode} and printed:\n{output}",
          file=sys.stderr)
    sys.exit(1)
print(f"ok: {' '.join(command)} exited 0 and printed nothing")
