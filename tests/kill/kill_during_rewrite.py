#!/usr/bin/env python3
"""Kills orvane with SIGKILL at many points of a run over a large configuration and
checks that the configuration is always the old one or the complete new one."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

AREAS = 400
FILES_PER_AREA = 2


def configuration():
    lines = ["POSTPROG /bin/true @FILE @AREA", "; a large node"]
    for area in range(AREAS):
        due = area % 2 == 0
        lines.append(f"AREA AREA{area} 10 {'DAILY' if due else 'YEARLY 1999'}")
        for n in range(FILES_PER_AREA):
            lines.append(f"FILE out/f{area}_{n}.txt -DESC \"File {n} of area {area}\"")
        lines += [f"SKIP s{area}_{n}.zip" for n in range(20)]
        lines.append("; " + "x" * 200)
        lines.append("END")
    return ("\r\n".join(lines) + "\r\n").encode()


def lay_out(folder, config):
    os.makedirs(os.path.join(folder, "out"))
    with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
        f.write(config)
    for area in range(AREAS):
        for n in range(FILES_PER_AREA):
            with open(os.path.join(folder, "out", f"f{area}_{n}.txt"), "w") as f:
                f.write("x")


def run_whole(program, folder):
    subprocess.run([program, "-D"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
        config = f.read()
    return config, os.path.getsize(os.path.join(folder, "hatch.log"))


def size_of(folder, name):
    try:
        return os.path.getsize(os.path.join(folder, name))
    except OSError:
        return -1


def kill_when(program, folder, log_size, room, fraction):
    """Starts a run and kills it once hatch.log holds the fraction of a whole run's log
    (the work file has its room from the first hatch on, so its size tells nothing);
    "room" kills it once the work file holds that room, and None at the moment orvane.tmp
    is gone again (the replace)."""
    child = subprocess.Popen([program, "-D"], cwd=folder, stdout=subprocess.DEVNULL)
    seen_work_file = False
    while child.poll() is None:
        size = size_of(folder, "orvane.tmp")
        seen_work_file = seen_work_file or size >= 0
        if fraction == "room" and size >= room:
            break
        if isinstance(fraction, float) and size_of(folder, "hatch.log") >= fraction * log_size:
            break
        if fraction is None and seen_work_file and size < 0:
            break
    child.send_signal(signal.SIGKILL)
    child.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    old = configuration()
    top = tempfile.mkdtemp(prefix="orvane-kill-")
    passed = failed = 0
    try:
        reference = os.path.join(top, "reference")
        lay_out(reference, old)
        new, log_size = run_whole(program, reference)
        assert new != old
        points = ["room", 0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.99, 1.0, None, None, None]
        for i, fraction in enumerate(points):
            folder = os.path.join(top, f"run{i}")
            lay_out(folder, old)
            kill_when(program, folder, log_size, len(old), fraction)
            with open(os.path.join(folder, "orvane.cfg"), "rb") as f:
                config = f.read()
            state = "old" if config == old else "new" if config == new else "BROKEN"
            print(f"kill at {fraction if fraction is not None else 'replace'}: configuration {state}"
                  f" ({len(config)} bytes)")
            if state == "BROKEN":
                failed += 1
            else:
                passed += 1
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
