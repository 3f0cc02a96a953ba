"""Installs the build into a fresh staging folder, as a distribution's build does.
Usage: stage.py CMAKE BUILD_DIR STAGE_DIR PREFIX"""

import os
import shutil
import subprocess
import sys

cmake, build, stage, prefix = sys.argv[1:]
shutil.rmtree(stage, ignore_errors=True)
os.makedirs(stage)
result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                        env={**os.environ, "DESTDIR": stage}, capture_output=True, text=True)
print(result.stdout + result.stderr, end="")
sys.exit(result.returncode)
