#!/usr/bin/env python3
"""Times runs of orvane over one DIRECTORY line, each beside its floor measured in the
same run: reading the configuration once in large blocks, listing the folder once and
starting the hatch program (/bin/true) once for every file hatched.

For every size of --sizes two runs are timed, over a -STAY DIRECTORY line:
  mixed    half of the files are named by SKIP lines, half of those above the DIRECTORY
           line and half below, in random order; the other half is hatched;
  nothing  every file is named by a SKIP line: the run hatches nothing, starts no child;
and for every size of --long-sizes (50,000 and 100,000) one:
  long     every file is named by a SKIP line, each name --long-name bytes long (240).
Also printed: each run's peak memory (GNU time), how much longer each run took than the
one at half its size, the goals, and what a run that scans nothing costs, which every
run pays and no floor holds. Goals: mixed within 1.2 of its floor at every size; nothing
within 2 of its floor at 2,500 files and 1.5 at 20,000; twice the files at most 2.4 times
the time; at most 16 MiB at 100,000 long names. --timeout stops a run that takes longer
(for a build that reads the configuration once per entry).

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
NOTHING_RATIO_GOALS = {2500: 2.0, 20000: 1.5}  # files: the most ratio to the floor
DOUBLING_GOAL = 2.4
PEAK_GOAL_KIB = 16 * 1024
PEAK_GOAL_FILES = 100000  # of the long names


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


def file_names(files, length):
    if length is None:
        return [f"f{n:06d}.dat" for n in range(files)]
    return [f"f{n:07d}".ljust(length - 4, "l") + ".dat" for n in range(files)]


def lay_out(folder, files, skipped_share, rng, hatch, name_length=None):
    """Makes the folder and its configuration; gives the number of files to be hatched."""
    os.makedirs(os.path.join(folder, "in"))
    names = file_names(files, name_length)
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


def timed_run(build, folder, timeout=None):
    """Wall time of the run, and its peak resident memory in KiB as GNU time reports it
    (the rusage of a child started from Python also counts the interpreter it was forked
    from); None when GNU time is missing."""
    gnu_time = shutil.which("time", path="/usr/bin")
    report = folder + ".time"
    command = ([gnu_time, "-f", "%M", "-o", report] if gnu_time else []) + build.command()
    began = time.perf_counter()
    try:
        subprocess.run(command, cwd=folder, env=build.environment(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, None
    elapsed = time.perf_counter() - began
    peak_kib = None
    if gnu_time:
        with open(report) as f:
            peak_kib = int(f.read().split()[-1])
        os.remove(report)
    return elapsed, peak_kib


def measure(build, work, files, skipped_share, repeat, seed, name_length=None, timeout=None):
    """Best of `repeat` runs, each on a fresh copy of the same node, beside the best floor;
    the highest peak memory of them. The run None when it took longer than the timeout."""
    runs, floors, peaks = [], [], []
    for attempt in range(repeat):
        folder = os.path.join(work, f"node{build.kind_suffix.replace('/', '-')}-{files}-{skipped_share}-{attempt}")
        hatched = lay_out(folder, files, skipped_share, random.Random(seed + files), build.hatch, name_length)
        elapsed, peak_kib = timed_run(build, folder, timeout)
        if elapsed is None:
            floors.append(floor(build, folder, hatched))
            shutil.rmtree(folder)
            return dict(run=None, floor=min(floors), hatched=hatched, peak=None)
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


def ratio_goal(kind, files):
    if kind == "mixed":
        return MIXED_RATIO_GOAL
    return NOTHING_RATIO_GOALS.get(files) if kind == "nothing" else None


def report_row(build, kind, files, m, previous):
    if m["run"] is None:
        print(f"{kind + build.kind_suffix:14} {files:>7} {m['hatched']:>7} {'timeout':>9} {m['floor']:>8.3f}", flush=True)
        return
    ratio = m["run"] / m["floor"]
    goals = []
    goal = ratio_goal(kind, files)
    if goal is not None:
        goals.append(f"ratio {verdict(ratio <= goal)}")
    growth = ""
    half = previous.get((kind, files // 2))
    if half is not None:
        growth = f"{m['run'] / half:.2f}"
        goals.append(f"doubling {verdict(m['run'] / half <= DOUBLING_GOAL)}")
    previous[(kind, files)] = m["run"]
    peak = "?" if m["peak"] is None else str(m["peak"])
    if m["peak"] is not None and kind == "long" and files == PEAK_GOAL_FILES:
        goals.append(f"memory {verdict(m['peak'] <= PEAK_GOAL_KIB)}")
    shown = ", ".join(goals) if build.has_goals else "no goal"
    print(f"{kind + build.kind_suffix:14} {files:>7} {m['hatched']:>7} {m['run']:>9.3f} {m['floor']:>8.3f}"
          f" {ratio:>6.2f} {growth:>6} {peak:>9}  {shown}", flush=True)


def report(build, work, sizes, repeat, seed, long_sizes=(), long_name=240, timeout=None):
    """Times every size, mixed and hatching nothing, then the long names, and prints a row
    for each."""
    previous = {}
    for files in sorted(sizes):
        for kind, share in (("mixed", 0.5), ("nothing", 1.0)):
            report_row(build, kind, files, measure(build, work, files, share, repeat, seed, timeout=timeout), previous)
    for files in sorted(long_sizes):
        m = measure(build, work, files, 1.0, repeat, seed, long_name, timeout)
        report_row(build, "long", files, m, previous)
    startup = fixed_cost(build, work, repeat)
    print(f"{build.kind_suffix.lstrip('/') or 'native'}: a run with nothing to scan takes {startup:.3f} s"
          f" (process start under GNU time, log, flag): part of every run above, none of any floor")


def main():
    parser = argparse.ArgumentParser()
    build_folder = os.path.join(HERE, "..", "build")
    parser.add_argument("--program", default=os.path.join(build_folder, "orvane"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[2500, 5000, 10000, 20000])
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--seed", type=int, default=9)
    parser.add_argument("--long-sizes", type=int, nargs="*", default=[50000, 100000])
    parser.add_argument("--long-name", type=int, default=240, help="bytes of each long name")
    parser.add_argument("--timeout", type=float, help="seconds after which a run is stopped")
    parser.add_argument("--wine", action="store_true", help="time the Windows build under Wine as well")
    parser.add_argument("--wine-program", default=os.path.join(build_folder, "orvane-win32.exe"))
    parser.add_argument("--wine-tools", default=os.path.join(build_folder, "win32-tools"),
                        help="where true.exe and start_many.exe are")
    parser.add_argument("--wine-sizes", type=int, nargs="+", default=[2500, 5000],
                        help="a Windows program starts in about 50 ms under Wine: smaller sizes")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvane-bench-")
    print(f"{'run':14} {'files':>7} {'hatched':>7} {'orvane s':>9} {'floor s':>8} {'ratio':>6}"
          f" {'x half':>6} {'peak KiB':>9}  goals")
    try:
        report(NativeBuild(os.path.abspath(args.program)), work, args.sizes, args.repeat, args.seed, args.long_sizes,
               args.long_name, args.timeout)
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
