#!/usr/bin/env python3
"""Times one run of orvane over a folder of 10,000 files of which 5,000 are named by SKIP
lines of the section and the other 5,000 are hatched with /bin/true, beside the floor
measured in the same run: reading the configuration once, listing the folder once and
starting /bin/true 5,000 times. Also prints the run's peak memory.

    bench/directory_run_bench.py [--program build/orvane] [--files 10000]
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time


def lay_out(folder, files):
    os.makedirs(os.path.join(folder, "in"))
    names = [f"f{n:05d}.dat" for n in range(files)]
    for name in names:
        with open(os.path.join(folder, "in", name), "w") as f:
            f.write("x")
    lines = ["POSTPROG /bin/true @FILE @AREA", "AREA BENCH", "DIRECTORY in/ -STAY"]
    lines += [f"SKIP {name}" for name in names[::2]]
    lines.append("END")
    with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return len(names) - len(names[::2])


def floor(folder, starts):
    began = time.perf_counter()
    with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
        f.read()
    os.listdir(os.path.join(folder, "in"))
    for _ in range(starts):
        pid = os.posix_spawn("/bin/true", ["/bin/true", "x", "BENCH"], os.environ)
        os.waitpid(pid, 0)
    return time.perf_counter() - began


def timed_run(program, folder):
    """Wall time of the run, and its peak resident memory as GNU time reports it (the
    rusage of a child started from Python also counts the interpreter it was forked from)."""
    gnu_time = shutil.which("time", path="/usr/bin")
    report = os.path.join(folder, "..", os.path.basename(folder) + ".time")
    command = [gnu_time, "-f", "%M", "-o", report, program, "-D"] if gnu_time else [program, "-D"]
    began = time.perf_counter()
    subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - began
    peak_kib = "unknown (install GNU time)"
    if gnu_time:
        with open(report) as f:
            peak_kib = f.read().strip()
        os.remove(report)
    return elapsed, peak_kib


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--program", default=os.path.join(here, "..", "build", "orvane"))
    parser.add_argument("--files", type=int, default=10000)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="orvane-bench-")
    try:
        hatched = lay_out(folder, args.files)
        config_bytes = os.path.getsize(os.path.join(folder, "orvane.cfg"))
        elapsed, peak_kib = timed_run(os.path.abspath(args.program), folder)
        with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
            skip_lines = f.read().count(b"\r\nSkip ")
        base = floor(folder, hatched)
        print(f"files {args.files}, skipped by SKIP lines {args.files - hatched}, hatched {hatched}"
              f" (Skip lines added: {skip_lines}), configuration {config_bytes} bytes")
        print(f"orvane run: {elapsed:.2f} s, peak memory {peak_kib} KiB")
        print(f"floor:      {base:.2f} s (configuration read once, folder listed once,"
              f" /bin/true started {hatched} times)")
        print(f"ratio:      {elapsed / base:.2f}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
