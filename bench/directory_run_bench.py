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

With --wine the Windows build (build/orvane-win32.exe) is timed as well, under Wine over
--wine-sizes, beside the native figures: its hatch program is a Windows program that does
nothing (build/win32-tools/true.exe), and its floor starts that program from a Windows
program (start_many.exe), as Wine starts programs for the build. No goal holds there.

    bench/directory_run_bench.py [--program build/orvane] [--sizes 2500 5000 10000 20000]
                                 [--repeat 1] [--seed 9]
                                 [--wine [--wine-sizes 2500 5000] [--wine-program build/orvane-win32.exe]]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "scenarios"))
import wine_prefix  # noqa: E402

HATCH = "/bin/true"
MIXED_RATIO_GOAL = 1.2
NOTHING_RATIO_GOAL = 3.0
DOUBLING_GOAL = 2.4
PEAK_GOAL_KIB = 16 * 1024
PEAK_GOAL_FILES = 20000


class NativeBuild:
    """This machine's program, with /bin/true as its hatch program."""
    kind_suffix = ""
    has_goals = True

    def __init__(self, program):
        self.program = program
        self.hatch = HATCH

    def command(self):
        return [self.program, "-D"]

    def environment(self):
        return None

    def start_hatch(self, count):
        for _ in range(count):
            pid = os.posix_spawn(HATCH, [HATCH, "x", "BENCH"], os.environ)
            os.waitpid(pid, 0)

    def done(self):
        pass


class WineBuild:
    """The Windows build under Wine, with a Windows program that does nothing as its
    hatch program, in a prefix of the benchmark's own."""
    kind_suffix = "/win32"
    has_goals = False

    def __init__(self, program, tools):
        self.program = program
        self.hatch = wine_prefix.windows_path(os.path.join(tools, "true.exe"))
        self.start_many = os.path.join(tools, "start_many.exe")
        self.prefix = wine_prefix.Prefix.shared_or_own()

    def command(self):
        return ["wine", self.program, "-D"]

    def environment(self):
        return self.prefix.environment()

    def start_hatch(self, count):
        subprocess.run(["wine", self.start_many, self.hatch, str(count)], env=self.environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def done(self):
        self.prefix.done()


def lay_out(folder, files, skipped_share, rng, hatch):
    """Makes the folder and its configuration; gives the number of files to be hatched."""
    os.makedirs(os.path.join(folder, "in"))
    names = [f"f{n:06d}.dat" for n in range(files)]
    for name in names:
        with open(os.path.join(folder, "in", name), "w") as f:
            f.write("x")
    skipped = rng.sample(names, int(files * skipped_share))
    above, below = skipped[: len(skipped) // 2], skipped[len(skipped) // 2 :]
    lines = [f"POSTPROG {hatch} @FILE @AREA", "AREA BENCH"]
    lines += [f"SKIP {name}" for name in above]
    lines.append("DIRECTORY in/ -STAY")
    lines += [f"SKIP {name}" for name in below]
    lines.append("END")
    with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return files - len(skipped)


def floor(build, folder, starts):
    began = time.perf_counter()
    with open(os.path.join(folder, "orvane.cfg"), "rb", buffering=0) as f:
        while f.read(1 << 20):
            pass
    os.listdir(os.path.join(folder, "in"))
    build.start_hatch(starts)
    return time.perf_counter() - began


def timed_run(build, folder):
    """Wall time of the run, and its peak resident memory in KiB as GNU time reports it
    (the rusage of a child started from Python also counts the interpreter it was forked
    from); None when GNU time is missing."""
    gnu_time = shutil.which("time", path="/usr/bin")
    report = folder + ".time"
    command = ([gnu_time, "-f", "%M", "-o", report] if gnu_time else []) + build.command()
    began = time.perf_counter()
    subprocess.run(command, cwd=folder, env=build.environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - began
    peak_kib = None
    if gnu_time:
        with open(report) as f:
            peak_kib = int(f.read().split()[-1])
        os.remove(report)
    return elapsed, peak_kib


def measure(build, work, files, skipped_share, repeat, seed):
    """Best of `repeat` runs, each on a fresh copy of the same node, beside the best floor;
    the highest peak memory of them."""
    runs, floors, peaks = [], [], []
    for attempt in range(repeat):
        folder = os.path.join(work, f"node{build.kind_suffix.replace('/', '-')}-{files}-{skipped_share}-{attempt}")
        hatched = lay_out(folder, files, skipped_share, random.Random(seed + files), build.hatch)
        elapsed, peak_kib = timed_run(build, folder)
        with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
            skip_lines = f.read().count(b"\r\nSkip ")
        if skip_lines != hatched:
            raise SystemExit(f"{files} files: {skip_lines} Skip lines added, {hatched} expected")
        floors.append(floor(build, folder, hatched))
        shutil.rmtree(folder)
        runs.append(elapsed)
        if peak_kib is not None:
            peaks.append(peak_kib)
    return dict(run=min(runs), floor=min(floors), hatched=hatched, peak=max(peaks) if peaks else None)


def fixed_cost(build, work, repeat):
    """Best time of a run over a configuration that names no directory."""
    best = None
    for attempt in range(repeat):
        folder = os.path.join(work, f"empty{build.kind_suffix.replace('/', '-')}-{attempt}")
        os.makedirs(folder)
        with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
            f.write(f"POSTPROG {build.hatch} @FILE @AREA\r\nAREA BENCH\r\nEND\r\n".encode())
        elapsed, _ = timed_run(build, folder)
        shutil.rmtree(folder)
        best = elapsed if best is None else min(best, elapsed)
    return best


def verdict(met):
    return "ok" if met else "MISSED"


def report(build, work, sizes, repeat, seed):
    """Times every size, mixed and hatching nothing, and prints a row for each."""
    previous = {}
    for files in sorted(sizes):
        for kind, share, ratio_goal in (("mixed", 0.5, MIXED_RATIO_GOAL), ("nothing", 1.0, NOTHING_RATIO_GOAL)):
            m = measure(build, work, files, share, repeat, seed)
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
            shown = ", ".join(goals) if build.has_goals else "no goal"
            print(f"{kind + build.kind_suffix:14} {files:>6} {m['hatched']:>7} {m['run']:>9.3f} {m['floor']:>8.3f}"
                  f" {ratio:>6.2f} {growth:>6} {peak:>9}  {shown}", flush=True)
    startup = fixed_cost(build, work, repeat)
    print(f"{build.kind_suffix.lstrip('/') or 'native'}: a run with nothing to scan takes {startup:.3f} s"
          f" (process start under GNU time, log, work file put on disk): part of every run above, none of any floor")


def main():
    parser = argparse.ArgumentParser()
    build_folder = os.path.join(HERE, "..", "build")
    parser.add_argument("--program", default=os.path.join(build_folder, "orvane"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[2500, 5000, 10000, 20000])
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--seed", type=int, default=9)
    parser.add_argument("--wine", action="store_true", help="time the Windows build under Wine as well")
    parser.add_argument("--wine-program", default=os.path.join(build_folder, "orvane-win32.exe"))
    parser.add_argument("--wine-tools", default=os.path.join(build_folder, "win32-tools"),
                        help="where true.exe and start_many.exe are")
    parser.add_argument("--wine-sizes", type=int, nargs="+", default=[2500, 5000],
                        help="a Windows program starts in about 50 ms under Wine: smaller sizes")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvane-bench-")
    print(f"{'run':14} {'files':>6} {'hatched':>7} {'orvane s':>9} {'floor s':>8} {'ratio':>6}"
          f" {'x half':>6} {'peak KiB':>9}  goals")
    try:
        report(NativeBuild(os.path.abspath(args.program)), work, args.sizes, args.repeat, args.seed)
        if args.wine:
            build = WineBuild(os.path.abspath(args.wine_program), os.path.abspath(args.wine_tools))
            try:
                report(build, work, args.wine_sizes, args.repeat, args.seed)
            finally:
                build.done()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
