#!/usr/bin/env python3
"""Times ORVANE.COM under DOSBox over a folder of files (500 by default) of which half are
named by SKIP lines and the other half are hatched by the DOS hatch program, beside the
native program over the same folder with /bin/true; and shows the memory DOS leaves a
hatch program, with and without ORVANE.COM below it.

The DOSBox figure is the run alone: the time of a DOSBox start that runs nothing but a
tiny program is measured in the same way and taken off.

    bench/dos_directory_bench.py [--build build] [--files 500]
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


def lay_out(folder, files, post):
    os.makedirs(os.path.join(folder, "IN"))
    names = [f"F{n:05d}.DAT" for n in range(files)]
    for name in names:
        with open(os.path.join(folder, "IN", name), "w") as f:
            f.write("x")
    lines = [post, "AREA BENCH", "DIRECTORY IN/ -STAY"] + [f"SKIP {name}" for name in names[::2]] + ["END"]
    with open(os.path.join(folder, "ORVANE.CFG"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    return len(names) - len(names[::2])


def dosbox_seconds(dos, lines, drives):
    began = time.perf_counter()
    outputs, stopped = dos.run_batch(lines, drives, 3600)
    if stopped:
        raise SystemExit("DOSBox did not end")
    return time.perf_counter() - began, outputs


def memory(outputs, name):
    found = re.search(rb"Memory: (\d+) bytes", outputs.get(name) or b"")
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--files", type=int, default=500)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tools = os.path.join(build, "dos", "tests")
    top = tempfile.mkdtemp(prefix="orvane-dos-bench-")
    dos = systems.Dos()
    dos.start()
    try:
        node = os.path.join(top, "dos")
        hatched = lay_out(node, args.files, "POSTPROG H:\\HATCH.COM @FILE @AREA")
        drives = {"C": node, "P": build, "H": tools}
        base, _ = dosbox_seconds(dos, ["H:\\PROBE.COM V > NUL"], drives)
        whole, outputs = dosbox_seconds(dos, ["SET HATCH_RECORD=T:\\HATCH.REC"] +
                                        systems.run_lines("P:\\ORVANE.COM", ["-D"], "RUN"), drives)
        started = len(systems.Dos().record_lines(outputs.get("HATCH.REC") or b""))

        native = os.path.join(top, "native")
        lay_out(native, args.files, "POSTPROG /bin/true @FILE @AREA")
        os.rename(os.path.join(native, "ORVANE.CFG"), os.path.join(native, "orvane.cfg"))
        began = time.perf_counter()
        subprocess.run([os.path.join(build, "orvane"), "-D"], cwd=native, stdout=subprocess.DEVNULL, check=True)
        native_seconds = time.perf_counter() - began

        memory_node = os.path.join(top, "memory")
        os.makedirs(os.path.join(memory_node, "IN"))
        with open(os.path.join(memory_node, "IN", "A.TXT"), "w") as f:
            f.write("x")
        with open(os.path.join(memory_node, "ORVANE.CFG"), "wb") as f:
            f.write(b"POSTPROG H:\\PROBE.COM M\r\nAREA M\r\nFILE IN/A.TXT\r\nEND\r\n")
        _, outputs = dosbox_seconds(dos, systems.run_lines("H:\\PROBE.COM", ["M"], "ALONE") +
                                    systems.run_lines("P:\\ORVANE.COM", ["-D"], "CHILD"),
                                    dict(drives, C=memory_node))

        print(f"files {args.files}, skipped by SKIP lines {args.files - hatched}, hatched {hatched}")
        print(f"ORVANE.COM under DOSBox: {whole - base:.2f} s ({started} hatch programs started;"
              f" DOSBox start {base:.2f} s taken off)")
        print(f"native orvane:           {native_seconds:.2f} s (/bin/true)")
        print(f"memory for a program started from the shell: {memory(outputs, 'ALONE.OUT')} bytes;"
              f" for a hatch program under ORVANE.COM: {memory(outputs, 'CHILD.OUT')} bytes")
    finally:
        dos.stop()
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    main()
