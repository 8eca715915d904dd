#!/usr/bin/env python3
"""Starts several copies of orvane at once on one node, round after round, with and
without -D, and checks that one run at a time did the work: every file hatched exactly
once per round, the configuration exactly what one run gives, hatch.log whole with one
start line per run that worked, and every other copy ended with exit code 75 and the
console line " ! Another run is in progress..". Then, on this system, a run killed with
SIGKILL while its hatch program runs must leave the lock free for the next run at once.

With --shared the copies run in two node folders that share one configuration in a third
(-C ../shared/orvane.cfg): each file is still hatched once per round, by one of them.

Usage: concurrent_runs.py --program PATH [--rounds N] [--copies N] [--spread-ms N] [--system NAME] [--shared]
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
import case_folding  # noqa: E402
import systems  # noqa: E402

BUSY = " ! Another run is in progress.."
STAMPED = re.compile(rb"^ \d\d\.\d\d\.\d\d \d\d:\d\d:\d\d .*$")
FILES = ["out/news.txt", "out/list.txt"] + [f"out/soft/{name}.zip" for name in "abcd"]

# The hatch program writes down the file and takes its time, so that the copies started
# after the first one meet its lock.
HATCH = """#!/bin/sh
echo "$1" >> "$HATCH_RECORD"
sleep "${HATCH_SLEEP:-0.05}"
"""


def configuration(hatch):
    # The DIRECTORY line stays, so that a later complete run changes nothing more: what
    # any number of runs one after the other give is what one run gives.
    return ("POSTPROG " + hatch + " @FILE @AREA\r\n"
            "AREA NEWS\r\nFILE out/news.txt\r\nFILE out/list.txt -DESC \"List\"\r\nEND\r\n"
            "AREA SOFT\r\nDIRECTORY out/soft/ -STAY\r\nEND\r\n").encode()


def lay_out(folder, hatch, config):
    os.makedirs(os.path.join(folder, "out", "soft"))
    for path in FILES:
        with open(os.path.join(folder, path), "w") as f:
            f.write("x" * 10)
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "wb") as f:
        f.write(configuration(hatch))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


class Node:
    """A node's folder, or with --shared two of them that share one configuration: run(n)
    runs in folder n % 2 then."""

    def __init__(self, options, top, name):
        self.options = options
        self.top = os.path.join(top, name)
        self.record = os.path.join(top, name + ".rec")
        shared = os.path.join(self.top, "shared", "orvane.cfg")
        self.folders = [os.path.join(self.top, "node1"), os.path.join(self.top, "node2")] if options.shared \
            else [self.top]
        self.folder = self.folders[0]
        self.config = shared if options.shared else os.path.join(self.top, "orvane.cfg")
        for folder in self.folders:
            lay_out(folder, options.system.hatch_name(options.hatch, folder), self.config)

    def arguments(self, args):
        return args + ["-C", "../shared/orvane.cfg"] if self.options.shared else args

    def environment(self, sleep):
        env = dict(os.environ, HATCH_RECORD=self.record, HATCH_SLEEP=sleep)
        return env

    def run(self, args, delay=0.0, sleep=None, copy=0):
        time.sleep(delay)
        sleep = self.options.hatch_seconds if sleep is None else sleep
        return self.options.system.run(self.options.program, self.arguments(args), self.folders[copy % len(self.folders)],
                                       self.environment(sleep), 60)

    def hatched(self):
        """The files the hatch programs wrote down: this test's shell script writes the
        path alone, the recording hatch program of a Windows run "[PATH] [AREA]"."""
        return [line.split()[0].strip("[]") for line in read(self.record).decode().splitlines() if line.strip()]


def one_round(options, top, number, args, reference):
    node = Node(options, top, f"round{number}" + "".join(args))
    delays = sorted(random.uniform(0, options.spread_ms / 1000) for _ in range(options.copies))
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.copies) as pool:
        results = list(pool.map(lambda copy: node.run(args, delays[copy], copy=copy), range(len(delays))))
    problems = []
    codes = [code for code, _, _ in results]
    for code, stdout, stderr in results:
        if code not in (0, 75):
            problems.append(f"a copy ended with {code}: {stderr.decode(errors='replace').strip()}")
        if code == 75 and not any(line.endswith(BUSY.encode()) for line in stdout.splitlines()):
            problems.append(f"a copy ended with 75 without {BUSY!r}")
        if code == 75 and stdout.count(b"\n") != 1:
            problems.append(f"a copy that found the lock taken wrote more than its line: {stdout!r}")
    hatched = node.hatched()
    # Where names fold case the hatch program is given them upper-cased.
    expected = [case_folding.upper(path) for path in FILES] if options.system.names_fold_case else FILES
    if sorted(hatched) != sorted(expected):
        problems.append(f"hatched {sorted(hatched)}, expected every file once")
    if read(node.config) != reference:
        problems.append("the configuration is not what one run gives:\n" + read(node.config).decode(errors="replace"))
    starts = 0
    for folder in node.folders:
        lines = read(os.path.join(folder, "hatch.log")).split(b"\r\n")
        if lines[-1] != b"" or any(line and not STAMPED.match(line) for line in lines[:-1]):
            problems.append("hatch.log holds a line that is not a whole log line")
        starts += sum(1 for line in lines if line.endswith(b": started.."))
        if os.path.exists(os.path.join(folder, "orvane.tmp")):
            problems.append("orvane.tmp was left behind")
    if starts != codes.count(0):
        problems.append(f"hatch.log holds {starts} start lines for {codes.count(0)} runs that worked")
    shutil.rmtree(node.top, ignore_errors=True)
    os.remove(node.record)
    return problems, codes.count(75)


def reference_configuration(options, top, args):
    node = Node(options, top, "reference" + "".join(args))
    code, _, stderr = node.run(args)
    if code != 0:
        raise SystemExit(f"a single run ended with {code}: {stderr.decode(errors='replace')}")
    return read(node.config)


def killed_run_frees_the_lock(options, top):
    """The first run is killed while its hatch program sleeps; the lock must be free for
    the next run at once, though that hatch program still runs."""
    node = Node(options, top, "killed")
    env = node.environment("30")
    first = subprocess.Popen([options.program] + node.arguments(["-D"]), cwd=node.folder, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    problems = []
    try:
        deadline = time.time() + 20
        while not node.hatched() and time.time() < deadline:
            time.sleep(0.01)
        if not node.hatched():
            return ["the first run never started its hatch program"]
        code, stdout, _ = node.run(["-D"])
        if code != 75:
            problems.append(f"a second run while the first holds the lock ended with {code}")
        first.send_signal(signal.SIGKILL)
        first.wait()
        code, stdout, stderr = node.run(["-D"], sleep="0")
        if code != 0:
            problems.append(f"the run right after the kill ended with {code}: {stdout!r}")
    finally:
        try:
            os.killpg(first.pid, signal.SIGKILL)  # the hatch program left sleeping
        except ProcessLookupError:
            pass
    return problems


def main():
    parser = argparse.ArgumentParser(description="Runs many copies of orvane at once on one node.")
    parser.add_argument("--program", required=True)
    parser.add_argument("--hatch", help="the hatch program (default: a shell script of this test)")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--copies", type=int, default=8)
    parser.add_argument("--spread-ms", type=int, default=300, help="the copies start within this time")
    parser.add_argument("--hatch-seconds", default="0.05",
                        help="how long each hatch takes: short, and most copies start after a run has ended")
    parser.add_argument("--system", default="posix", choices=sorted(systems.SYSTEMS))
    parser.add_argument("--shared", action="store_true", help="two node folders share one configuration")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    options.system = systems.SYSTEMS[options.system]()
    top = tempfile.mkdtemp(prefix="orvane-stress-")
    failed = 0
    options.system.start()
    try:
        if options.hatch is None:
            options.hatch = os.path.join(top, "hatch.sh")
            with open(options.hatch, "w") as f:
                f.write(HATCH)
            os.chmod(options.hatch, 0o755)
        for args in (["-D"], []):
            reference = reference_configuration(options, top, args)
            refused = 0
            for number in range(options.rounds):
                problems, busy = one_round(options, top, number, args, reference)
                refused += busy
                for problem in problems:
                    failed += 1
                    print(f"FAIL round {number + 1} {args}: {problem}")
            print(f"{options.rounds} rounds of {options.copies} copies {args}: {refused} found the lock taken")
        if options.system.name == "posix":
            for problem in killed_run_frees_the_lock(options, top):
                failed += 1
                print(f"FAIL killed run: {problem}")
    finally:
        options.system.stop()
        shutil.rmtree(top, ignore_errors=True)
    print("passed" if failed == 0 else f"{failed} problems")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
