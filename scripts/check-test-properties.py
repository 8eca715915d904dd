#!/usr/bin/env python3
"""Checks that every test of a build has labels and a timeout of its own, and that a test
that runs a system's program carries that system's name (cmake/system_tests.cmake says
which labels there are and how a test gets them).

Usage: check-test-properties.py BUILD_DIR
"""

import json
import re
import subprocess
import sys

# Tests named after the system whose program they run: the name's last part is the
# system, the native example's being posix's.
SYSTEM_TESTS = re.compile(r"^(scenarios|conformance|concurrent_runs|concurrent_runs_shared|example|archive)_([a-z0-9]+)$")
NATIVE = {"native": "posix"}


def faults(tests):
    for test in tests:
        name = test["name"]
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        labels = properties.get("LABELS", [])
        if not labels:
            yield f"{name}: no labels"
        if not properties.get("TIMEOUT"):
            yield f"{name}: no timeout of its own"
        system = SYSTEM_TESTS.match(name)
        if system:
            wanted = NATIVE.get(system.group(2), system.group(2))
            if wanted not in labels:
                yield f"{name}: runs the {wanted} program but lacks the label {wanted}"


def main():
    build = sys.argv[1]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True,
                             text=True, check=True)
    tests = json.loads(listing.stdout)["tests"]
    found = list(faults(tests))
    for fault in found:
        print("FAIL " + fault)
    print(f"test properties: {'failed' if found else 'passed'}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
