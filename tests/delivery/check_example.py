#!/usr/bin/env python3
"""Runs scripts/run-example.sh for one system in a scratch folder and checks what an
operator trying it would look for: exit code 0, every hatch call started and waited for
(no "DOS error" and no "[err]" line in hatch.log), and a rewritten configuration that
no longer holds the hatched FILE line and gained a Skip line for each new file. The
folder named by ORVANE_EXAMPLE_NODE is the caller's and stays; a run in a folder of the
script's own leaves nothing behind in TMPDIR, unless --keep (tried natively) keeps the
folder and says where.

Usage: check_example.py SYSTEM --source DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The example's configuration and log, by system: DOS writes them in capitals.
NAMES = {"native": ("orvane.cfg", "hatch.log"), "win32": ("orvane.cfg", "hatch.log"),
         "os2": ("orvane.cfg", "hatch.log"), "dos": ("ORVANE.CFG", "HATCH.LOG")}
# The two new files of the example's software folder; the systems that fold case write
# their Skip lines in capitals.
NEW_FILES = ["tools12.txt", "setup.txt"]


def node_problems(node, system):
    """What is wrong with a node after one run of the example on that system."""
    config_name, log_name = NAMES[system]
    try:
        with open(os.path.join(node, log_name), "rb") as f:
            log = f.read().decode("latin-1")
        with open(os.path.join(node, config_name), "rb") as f:
            config = f.read().decode("latin-1")
    except OSError as missing:
        return [f"the run left no {missing.filename}"]
    problems = [f"hatch.log holds {bad!r}" for bad in ("DOS error", "[err]") if bad in log]
    if log.count("Executing ") != 3 or "End.." not in log:
        problems.append("hatch.log does not show three hatch calls and the end of the run")
    lines = config.splitlines()
    if any("weekly.txt" in line.lower() for line in lines):
        problems.append("the hatched FILE line is still in the configuration")
    wanted = ["Skip " + (name if system == "native" else name.upper()) for name in NEW_FILES]
    if sorted(line for line in lines if line.startswith("Skip ")) != sorted(wanted):
        problems.append(f"the configuration's Skip lines are not {wanted}")
    if not config.endswith("\r\n") or config.count("\r\n") != config.count("\n"):
        problems.append("the configuration was not rewritten with CR LF line ends")
    return problems


def run_example(source, system, env, *flags):
    """(exit code, what the script showed)."""
    # Output to a file: under Wine a service may inherit a pipe and hold it open.
    with tempfile.TemporaryFile() as output:
        done = subprocess.run([os.path.join(source, "scripts/run-example.sh"), *flags, system], env=env,
                              stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT, timeout=600)
        output.seek(0)
        return done.returncode, output.read().decode("latin-1")


def check(system, source):
    node = tempfile.mkdtemp(prefix=f"orvane-example-check-{system}-")
    try:
        code, shown = run_example(source, system, dict(os.environ, ORVANE_EXAMPLE_NODE=node))
        problems = [] if code == 0 else [f"run-example.sh {system} ended with {code}"]
        problems += node_problems(node, system)
        return problems + ([shown] if problems else [])
    finally:
        shutil.rmtree(node, ignore_errors=True)


def check_own_folder(system, source, keep):
    """A run in a folder the script makes itself: gone afterwards, or kept where it says."""
    scratch = tempfile.mkdtemp(prefix=f"orvane-example-tmp-{system}-")
    try:
        env = {name: value for name, value in os.environ.items() if name != "ORVANE_EXAMPLE_NODE"}
        env["TMPDIR"] = scratch
        code, shown = run_example(source, system, env, *(["--keep"] if keep else []))
        problems = [] if code == 0 else [f"run-example.sh {system} in its own folder ended with {code}"]
        # What the script makes is named orvane-*; Wine leaves a wine-* folder of its own.
        left = sorted(name for name in os.listdir(scratch) if name.startswith("orvane-"))
        if keep:
            kept = [line.split(" in ", 1)[1] for line in shown.splitlines() if line.startswith("==== the node is kept in ")]
            if len(left) != 1 or kept != [os.path.join(scratch, left[0])]:
                problems.append(f"--keep kept {left} and said {kept}")
            elif node_problems(kept[0], system):
                problems.append("the kept folder is not the node the run worked on")
        elif left:
            problems.append(f"run-example.sh {system} left {left} behind")
        return problems + ([shown] if problems else [])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("system", choices=sorted(NAMES))
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    source = os.path.abspath(options.source)
    problems = check(options.system, source) + check_own_folder(options.system, source, keep=False)
    if options.system == "native":
        problems += check_own_folder(options.system, source, keep=True)
    for problem in problems:
        print("FAIL " + problem)
    print(f"example {options.system}: {'failed' if problems else 'passed'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
