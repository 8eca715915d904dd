#!/usr/bin/env python3
"""Times runs of orvane over one DIRECTORY line, each beside its floor measured in the
same run: reading the configuration once in large blocks, listing the folder once and
starting the hatch program (/bin/true) once for every file hatched.

For every size two runs are timed:
  mixed    half of the files are named by SKIP lines, half of those above the DIRECTORY
           line and half below, in random order; the other half is hatched;
  nothing  every file is named by a SKIP line: the run hatches nothing, starts no child.
Also printed: each run's peak memory (GNU time), how much longer each run took than the
one at half its size, the goals (mixed within 1.2 of its floor, twice the files at most
2.4 times the time, nothing within 3 of its floor, at most 16 MiB at 20,000 files), and
what a run that scans nothing costs, which every run pays and no floor holds.

    bench/directory_run_bench.py [--program build/orvane] [--sizes 2500 5000 10000 20000]
                                 [--repeat 1] [--seed 9]
"""

import argparse
import os
import random
import shutil
import subprocess
import tempfile
import time

HATCH = "/bin/true"
MIXED_RATIO_GOAL = 1.2
NOTHING_RATIO_GOAL = 3.0
DOUBLING_GOAL = 2.4
PEAK_GOAL_KIB = 16 * 1024
PEAK_GOAL_FILES = 20000


def lay_out(folder, files, skipped_share, rng):
    """Makes the folder and its configuration; gives the number of files to be hatched."""
    os.makedirs(os.path.join(folder, "in"))
    names = [f"f{n:06d}.dat" for n in range(files)]
    for name in names:
        with open(os.path.join(folder, "in", name), "w") as f:
            f.write("x")
    skipped = rng.sample(names, int(files * skipped_share))
    above, below = skipped[: len(skipped) // 2], skipped[len(skipped) // 2 :]
    lines = [f"POSTPROG {HATCH} @FILE @AREA", "AREA BENCH"]
    lines += [f"SKIP {name}" for name in above]
    lines.append("DIRECTORY in/ -STAY")
    lines += [f"SKIP {name}" for name in below]
    lines.append("END")
    with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return files - len(skipped)


def floor(folder, starts):
    began = time.perf_counter()
    with open(os.path.join(folder, "orvane.cfg"), "rb", buffering=0) as f:
        while f.read(1 << 20):
            pass
    os.listdir(os.path.join(folder, "in"))
    for _ in range(starts):
        pid = os.posix_spawn(HATCH, [HATCH, "x", "BENCH"], os.environ)
        os.waitpid(pid, 0)
    return time.perf_counter() - began


def timed_run(program, folder):
    """Wall time of the run, and its peak resident memory in KiB as GNU time reports it
    (the rusage of a child started from Python also counts the interpreter it was forked
    from); None when GNU time is missing."""
    gnu_time = shutil.which("time", path="/usr/bin")
    report = folder + ".time"
    command = [gnu_time, "-f", "%M", "-o", report, program, "-D"] if gnu_time else [program, "-D"]
    began = time.perf_counter()
    subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - began
    peak_kib = None
    if gnu_time:
        with open(report) as f:
            peak_kib = int(f.read().split()[-1])
        os.remove(report)
    return elapsed, peak_kib


def measure(program, work, files, skipped_share, repeat, seed):
    """Best of `repeat` runs, each on a fresh copy of the same node, beside the best floor;
    the highest peak memory of them."""
    runs, floors, peaks = [], [], []
    for attempt in range(repeat):
        folder = os.path.join(work, f"node-{files}-{skipped_share}-{attempt}")
        hatched = lay_out(folder, files, skipped_share, random.Random(seed + files))
        elapsed, peak_kib = timed_run(program, folder)
        with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
            skip_lines = f.read().count(b"\r\nSkip ")
        if skip_lines != hatched:
            raise SystemExit(f"{files} files: {skip_lines} Skip lines added, {hatched} expected")
        floors.append(floor(folder, hatched))
        shutil.rmtree(folder)
        runs.append(elapsed)
        if peak_kib is not None:
            peaks.append(peak_kib)
    return dict(run=min(runs), floor=min(floors), hatched=hatched, peak=max(peaks) if peaks else None)


def fixed_cost(program, work, repeat):
    """Best time of a run over a configuration that names no directory."""
    best = None
    for attempt in range(repeat):
        folder = os.path.join(work, f"empty-{attempt}")
        os.makedirs(folder)
        with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
            f.write(f"POSTPROG {HATCH} @FILE @AREA\r\nAREA BENCH\r\nEND\r\n".encode())
        elapsed, _ = timed_run(program, folder)
        shutil.rmtree(folder)
        best = elapsed if best is None else min(best, elapsed)
    return best


def verdict(met):
    return "ok" if met else "MISSED"


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "orvane"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[2500, 5000, 10000, 20000])
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--seed", type=int, default=9)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="orvane-bench-")
    print(f"{'run':8} {'files':>6} {'hatched':>7} {'orvane s':>9} {'floor s':>8} {'ratio':>6}"
          f" {'x half':>6} {'peak KiB':>9}  goals")
    try:
        previous = {}
        for files in sorted(args.sizes):
            for kind, share, ratio_goal in (("mixed", 0.5, MIXED_RATIO_GOAL), ("nothing", 1.0, NOTHING_RATIO_GOAL)):
                m = measure(program, work, files, share, args.repeat, args.seed)
                ratio = m["run"] / m["floor"]
                goals = [f"ratio {verdict(ratio <= ratio_goal)}"]
                growth = ""
                half = previous.get((kind, files // 2))
                if half is not None:
                    growth = f"{m['run'] / half:.2f}"
                    if kind == "mixed":
                        goals.append(f"doubling {verdict(m['run'] / half <= DOUBLING_GOAL)}")
                previous[(kind, files)] = m["run"]
                peak = "?" if m["peak"] is None else str(m["peak"])
                if m["peak"] is not None and files <= PEAK_GOAL_FILES:
                    goals.append(f"memory {verdict(m['peak'] <= PEAK_GOAL_KIB)}")
                print(f"{kind:8} {files:>6} {m['hatched']:>7} {m['run']:>9.3f} {m['floor']:>8.3f}"
                      f" {ratio:>6.2f} {growth:>6} {peak:>9}  {', '.join(goals)}", flush=True)
        startup = fixed_cost(program, work, args.repeat)
        print(f"a run with nothing to scan takes {startup:.3f} s (process start under GNU time, log,"
              f" work file put on disk): part of every run above, none of any floor")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
