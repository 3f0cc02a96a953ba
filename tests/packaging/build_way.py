"""The tree built as a packager or a user builds it, from a fresh copy of the files git tracks,
with warnings as errors: compiled and linked, not run (the suite runs on its own build).

  tree       copies the tracked files into WORK/tree (the other ways build that copy)
  release    CMake's Release build type, with g++
  debian     Debian's flags (dpkg-buildflags, CPPFLAGS added to CXXFLAGS as debhelper does)
             with the build type None, as a Debian package builds
  clang      clang 14's Release build
  game_alone -DSWIVLET_TESTS=OFF: builds the game and what it installs, and nothing more

The compilers run at the lowest priority, so that the suite's timing tests beside them keep
the processors they need, and each way takes its share of the processors. A build that
succeeds is removed (its folder is large); one that fails stays for a look, and its first
errors are printed.

Usage: build_way.py WAY SOURCE WORK
"""

import os
import resource
import shutil
import subprocess
import sys
import time


def copy_tree(source, tree):
    """The files a fresh clone holds, as they stand in the working tree; outside a git checkout,
    the source folder without its build folders."""
    shutil.rmtree(tree, ignore_errors=True)
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached"],
                            capture_output=True)
    if listed.returncode == 0:
        names = [name for name in listed.stdout.decode().split("\0") if name]
        for name in names:
            path = os.path.join(source, name)
            if not os.path.lexists(path):
                continue  # deleted and not yet committed: a clone would still have it
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            shutil.copy2(path, os.path.join(tree, name), follow_symlinks=False)
        print(f"copied {len(names)} tracked files into {tree}")
    else:
        shutil.copytree(source, tree, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build", "build-*"))
        print(f"not a git checkout: copied {source} without its build folders into {tree}")


def debian_environment(tree):
    """The environment of a Debian package's build: dpkg-buildflags' flags, from the tree."""
    env = dict(os.environ)
    for name in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
        env[name] = subprocess.run(["dpkg-buildflags", "--get", name], cwd=tree, check=True,
                                   capture_output=True, text=True).stdout.strip()
    env["CXXFLAGS"] = f"{env['CXXFLAGS']} {env['CPPFLAGS']}"  # CMake reads no CPPFLAGS
    return env


WAYS = {
    "release": (["-DCMAKE_BUILD_TYPE=Release"], None),
    "debian": (["-DCMAKE_BUILD_TYPE=None"], debian_environment),
    "clang": (["-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_COMPILER=clang++-14"], None),
    "game_alone": (["-DSWIVLET_TESTS=OFF"], None),
}


def jobs():
    """The compilers of one way: the ways run side by side, and share the processors (and the
    memory, a few hundred MB a compiler)."""
    return max(1, len(os.sched_getaffinity(0)) // len(WAYS))  # the processors it may use


def first_errors(log, count=40):
    lines = log.splitlines()
    errors = [line for line in lines if "error" in line.lower()]
    return "\n".join(errors[:count] or lines[-count:])


def programs(build):
    """The executable files the build made, outside CMake's own folders, by path."""
    found = set()
    for folder, subfolders, files in os.walk(build):
        subfolders[:] = [name for name in subfolders if name != "CMakeFiles"]
        for name in files:
            path = os.path.join(folder, name)
            if os.access(path, os.X_OK) and not name.endswith((".sh", ".py")):
                found.add(os.path.relpath(path, build))
    return found


def main(way, source, work):
    tree = os.path.join(work, "tree")
    if way == "tree":
        copy_tree(source, tree)
        return 0
    settings, environment = WAYS[way]
    build = os.path.join(work, way)
    shutil.rmtree(build, ignore_errors=True)
    env = environment(tree) if environment else dict(os.environ)
    start = time.monotonic()
    configure = subprocess.run(
        ["cmake", "-S", tree, "-B", build, "-DSWIVLET_WERROR=ON", *settings], env=env,
        capture_output=True, text=True)
    if configure.returncode != 0:
        print(f"{way}: cmake failed to configure:\n{configure.stdout}{configure.stderr}")
        return 1
    compiled = subprocess.run(
        ["nice", "-n", "19", "cmake", "--build", build, "-j", str(jobs())],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    if compiled.returncode != 0:
        print(f"{way}: the build failed (kept in {build}); its first errors:\n"
              f"{first_errors(compiled.stdout)}")
        return 1
    print(f"{way}: built in {time.monotonic() - start:.0f} s, "
          f"{used.ru_utime + used.ru_stime:.0f} s of processor time")
    if way == "game_alone":
        made = programs(build)
        if made != {"swivlet"}:
            print(f"{way}: the build made programs besides the game: {sorted(made - {'swivlet'})}"
                  if "swivlet" in made else f"{way}: the build made no game: {sorted(made)}")
            return 1
        stage = os.path.join(work, "game_alone-stage")
        shutil.rmtree(stage, ignore_errors=True)
        installed = subprocess.run(["cmake", "--install", build, "--prefix", stage],
                                   capture_output=True, text=True)
        if installed.returncode != 0:
            print(f"{way}: what it installs was not all built:\n{installed.stderr}")
            return 1
        shutil.rmtree(stage)
    shutil.rmtree(build)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("tree", *WAYS):
        sys.exit(f"usage: build_way.py {{tree|{'|'.join(WAYS)}}} SOURCE WORK")
    sys.exit(main(*sys.argv[1:]))
