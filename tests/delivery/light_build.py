#!/usr/bin/env python3
"""The native program alone: configured with the other builds and the tests off and
GoogleTest out of reach, the configure looks for none of the other tool chains and
the program it builds passes the native scenarios.

Usage: light_build.py --source DIR --build DIR --hatch RECORD_HATCH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# What the light configure must not name: the other systems' and the tests' tools.
OTHER_TOOLS = re.compile(r"mingw|clang|dosbox|wine|gtest|googletest", re.IGNORECASE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--hatch", required=True)
    options = parser.parse_args()
    shutil.rmtree(options.build, ignore_errors=True)
    problems = []
    # --no-warn-unused-cli: the light project never reads the GoogleTest switch, and
    # CMake would name it in a warning.
    configure = subprocess.run(["cmake", "-S", options.source, "-B", options.build, "--no-warn-unused-cli",
                                "-DORVANE_OTHER_BUILDS=OFF", "-DORVANE_TESTS=OFF",
                                "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    log = configure.stdout.decode("utf-8", "replace")
    if configure.returncode != 0:
        problems.append(f"the light configure ended with {configure.returncode}")
    with open(os.path.join(options.build, "CMakeCache.txt")) as f:
        cache = [line for line in f if not line.startswith("//")]
    for where, lines in (("configure log", log.splitlines()), ("cache", cache)):
        problems += [f"the {where} names another tool chain: {line.strip()}" for line in lines
                     if OTHER_TOOLS.search(line) and "CMAKE_DISABLE_FIND_PACKAGE_GTest" not in line]
    if not problems:
        build = subprocess.run(["cmake", "--build", options.build, "-j2"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=900)
        if build.returncode != 0:
            problems.append("the light build failed:\n" + build.stdout.decode("utf-8", "replace")[-3000:])
    if not problems:
        scenarios = subprocess.run([sys.executable, os.path.join(options.source, "tests/scenarios/run_scenarios.py"),
                                    "--program", os.path.join(options.build, "orvane"), "--hatch", options.hatch,
                                    "--jobs", "4"], timeout=900)
        if scenarios.returncode != 0:
            problems.append("the light build's program failed the native scenarios")
    for problem in problems:
        print("FAIL " + problem)
    if problems:
        print(log)
    print(f"light build: {'failed' if problems else 'passed'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
