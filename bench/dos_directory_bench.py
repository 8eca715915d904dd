#!/usr/bin/env python3
"""Times ORVANE.COM under DOSBox over one DIRECTORY line, and shows the memory DOS leaves
a hatch program.

Runs, each in a DOSBox start of its own, with the DOS hatch program (HATCH.COM):
  skipped  --files files (2,000 by default), half of them named by SKIP lines, the other
           half hatched;
  plain    half as many files and no SKIP line: the same hatches, nothing to look up.
           Goal: skipped at most 1.3 times plain;
  nothing  a -STAY line whose --names entries (4,000 by default) are all named by SKIP
           lines, and one with half as many: nothing is hatched, so the two show how the
           lookup alone grows. Goal: twice the names at most 2.4 times the time;
and the native program over the skipped node with /bin/true, for comparison.

Memory: what DOS gives PROBE.COM started from the shell, as the hatch program of a FILE
line, and as the hatch program of a DIRECTORY line whose section has --names SKIP lines,
while the skip index holds its memory beyond the program's segment.

The DOSBox figures are the runs alone: the time of a DOSBox start that runs nothing but a
tiny program is measured in the same way and taken off.

    bench/dos_directory_bench.py [--build build] [--files 2000] [--names 4000]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "scenarios"))
import systems  # noqa: E402

SKIPPED_RATIO_GOAL = 1.3
DOUBLING_GOAL = 2.4
HATCH = "POSTPROG H:\\HATCH.COM @FILE @AREA"


def lay_out(folder, files, skipped, post):
    """`files` files in IN, and a section whose SKIP lines name `skipped` of them: all,
    every other one, or none. Gives the number of files left to hatch."""
    os.makedirs(os.path.join(folder, "IN"))
    names = [f"F{n:05d}.DAT" for n in range(files)]
    for name in names:
        with open(os.path.join(folder, "IN", name), "w") as f:
            f.write("x")
    named = names if skipped == files else names[::2] if skipped else []
    lines = [post, "AREA BENCH", "DIRECTORY IN/ -STAY"] + [f"SKIP {name}" for name in named] + ["END"]
    with open(os.path.join(folder, "ORVANE.CFG"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return files - len(named)


def dosbox_seconds(dos, lines, drives):
    began = time.perf_counter()
    outputs, stopped = dos.run_batch(lines, drives, 3600)
    if stopped:
        raise SystemExit("DOSBox did not end")
    return time.perf_counter() - began, outputs


def memory(outputs, name):
    found = re.search(rb"Memory: (\d+) bytes", outputs.get(name) or b"")
    return int(found.group(1)) if found else None


class Bench:
    def __init__(self, build):
        self.build = build
        self.tools = os.path.join(build, "dos", "tests")
        self.top = tempfile.mkdtemp(prefix="orvane-dos-bench-")
        self.dos = systems.Dos()
        self.dos.start()
        self.base = None

    def drives(self, node):
        return {"C": node, "P": self.build, "H": self.tools}

    def start_cost(self):
        if self.base is None:
            self.base, _ = dosbox_seconds(self.dos, ["H:\\PROBE.COM V > NUL"], self.drives(self.top))
        return self.base

    def timed(self, name, files, skipped):
        """Seconds of the run alone, and the hatch programs it started."""
        node = os.path.join(self.top, name)
        hatched = lay_out(node, files, skipped, HATCH)
        whole, outputs = dosbox_seconds(self.dos, ["SET HATCH_RECORD=T:\\HATCH.REC"] +
                                        systems.run_lines("P:\\ORVANE.COM", ["-D"], "RUN"), self.drives(node))
        started = len(self.dos.record_lines(outputs.get("HATCH.REC") or b""))
        if started != hatched:
            raise SystemExit(f"{name}: {started} hatch programs started, {hatched} expected:"
                             f" {(outputs.get('RUN.OUT') or b'')[-400:]!r}")
        shutil.rmtree(node)
        return whole - self.start_cost(), started

    def native(self, files, skipped):
        node = os.path.join(self.top, "native")
        lay_out(node, files, skipped, "POSTPROG /bin/true @FILE @AREA")
        os.rename(os.path.join(node, "ORVANE.CFG"), os.path.join(node, "orvane.cfg"))
        began = time.perf_counter()
        subprocess.run([os.path.join(self.build, "orvane"), "-D"], cwd=node, stdout=subprocess.DEVNULL, check=True)
        seconds = time.perf_counter() - began
        shutil.rmtree(node)
        return seconds

    def memories(self, names):
        """Bytes DOS gives PROBE.COM from the shell, under a FILE line, and under a
        DIRECTORY line whose section names `names` files by SKIP lines, besides one new."""
        node = os.path.join(self.top, "memory")
        os.makedirs(os.path.join(node, "IN"))
        files = [f"F{n:05d}.DAT" for n in range(names + 1)]
        for name in files:
            with open(os.path.join(node, "IN", name), "w") as f:
                f.write("x")
        lines = ["POSTPROG H:\\PROBE.COM M", "AREA FILE", "FILE IN/F00000.DAT -STAY", "END",
                 "AREA SCAN", "DIRECTORY IN/ -STAY"] + [f"SKIP {name}" for name in files[1:]] + ["END"]
        with open(os.path.join(node, "ORVANE.CFG"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode())
        _, outputs = dosbox_seconds(self.dos, systems.run_lines("H:\\PROBE.COM", ["M"], "ALONE") +
                                    systems.run_lines("P:\\ORVANE.COM", ["-D"], "CHILD"), self.drives(node))
        under = [int(n) for n in re.findall(rb"Memory: (\d+) bytes", outputs.get("CHILD.OUT") or b"")]
        shutil.rmtree(node)
        return memory(outputs, "ALONE.OUT"), under[0] if under else None, under[1] if len(under) > 1 else None

    def done(self):
        self.dos.stop()
        shutil.rmtree(self.top, ignore_errors=True)


def verdict(met):
    return "ok" if met else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--names", type=int, default=4000)
    parser.add_argument("--program", help="another ORVANE.COM to time, in place of the build's")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    bench = Bench(build)
    if args.program:
        bench.build = tempfile.mkdtemp(prefix="orvane-dos-program-")
        shutil.copy(os.path.abspath(args.program), os.path.join(bench.build, "ORVANE.COM"))
        shutil.copy(os.path.join(build, "orvane"), os.path.join(bench.build, "orvane"))
    try:
        files, half = args.files, args.files // 2
        skipped, hatched = bench.timed("skipped", files, half)
        plain, _ = bench.timed("plain", half, 0)
        print(f"skipped: {files} files, {half} named by SKIP lines, {hatched} hatched: {skipped:.2f} s")
        print(f"plain:   {half} files, no SKIP line, {hatched} hatched: {plain:.2f} s;"
              f" ratio {skipped / plain:.2f} (goal {SKIPPED_RATIO_GOAL}: {verdict(skipped / plain <= SKIPPED_RATIO_GOAL)})")
        print(f"native orvane over the skipped node: {bench.native(files, half):.2f} s (/bin/true)")
        small, _ = bench.timed("nothing-half", args.names // 2, args.names // 2)
        large, _ = bench.timed("nothing", args.names, args.names)
        print(f"nothing: {args.names // 2} names all skipped {small:.2f} s, {args.names} names {large:.2f} s;"
              f" x{large / small:.2f} (goal {DOUBLING_GOAL}: {verdict(large / small <= DOUBLING_GOAL)})")
        alone, under_file, under_scan = bench.memories(args.names)
        print(f"memory for a program started from the shell: {alone} bytes; for a hatch program under"
              f" ORVANE.COM: {under_file} bytes, and {under_scan} bytes while a scan of {args.names} SKIP names"
              f" holds its index")
    finally:
        bench.done()


if __name__ == "__main__":
    main()
