#!/usr/bin/env python3
"""Runs a system's conformance program (tests/conformance/) the way that system starts
programs (tests/scenarios/systems.py), in a fresh scratch folder holding one empty
subfolder SUBDIR, with the program's own name as the system sees it as its argument.
Prints the program's lines; passes when it ends with 0 and its last line says
"0 failed".

Usage: run_conformance.py --program PATH [--system NAME]
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
import systems  # noqa: E402

RUN_TIMEOUT = 120
TOTAL = re.compile(r"^(\d+) passed, (\d+) failed$")


def main():
    parser = argparse.ArgumentParser(description="Runs the conformance suite of one binding.")
    parser.add_argument("--program", required=True, help="the system's conformance program")
    parser.add_argument("--system", default="posix", choices=sorted(systems.SYSTEMS))
    options = parser.parse_args()

    system = systems.SYSTEMS[options.system]()
    folder = tempfile.mkdtemp(prefix="orvane-conformance-")
    try:
        os.mkdir(os.path.join(folder, "SUBDIR"))
        system.start()
        try:
            self_name = system.hatch_name(os.path.abspath(options.program), folder)
            code, out, err = system.run(os.path.abspath(options.program), [self_name], folder, dict(os.environ),
                                        RUN_TIMEOUT)
        finally:
            system.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    lines = out.decode("latin-1").splitlines()
    for line in lines:
        print(line)
    if err:
        print(err.decode("latin-1"), file=sys.stderr)
    total = TOTAL.match(lines[-1]) if lines else None
    if code is None:
        print("the conformance program did not end in time")
        return 1
    if total is None or total.group(2) != "0" or code != 0:
        print(f"exit code {code}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
