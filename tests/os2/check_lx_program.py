#!/usr/bin/env python3
"""An OS/2 program of the build as OS/2 would see it: `file` calls it an LX console
program; its header says an 80386 program for OS/2, window-compatible; its only import
module is DOSCALLS and every ordinal it imports is one the binding declares
(doscalls_ordinals.h); its entry lies in its code, its stack in an object of its own.
And as DOS sees it: started under DOSBox, its DOS stub says that it needs OS/2 and ends
with exit code 1 (without DOSBox on the PATH, that part is left out, and said so).

Usage: check_lx_program.py --calls LIST PROGRAM...
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
sys.path.insert(0, os.path.join(HERE, "..", "scenarios"))
import lx_format  # noqa: E402
import lx_writer  # noqa: E402
import systems  # noqa: E402

STUB_LINE = lx_writer.STUB_MESSAGE.rstrip(b"$")


def problems_of(path, calls):
    problems = lx_format.check_imports(path, calls)
    module = lx_format.Module(open(path, "rb").read())
    header = module.header
    if (header["cpu"], header["os"]) != (lx_format.CPU_386, lx_format.OS_OS2):
        problems.append(f"CPU type {header['cpu']} and OS type {header['os']}, not an 80386 program for OS/2")
    if header["module_flags"] & lx_format.MODULE_TYPE_MASK or not header["module_flags"] & lx_format.MODULE_WINDOW_COMPATIBLE:
        problems.append(f"module flags {header['module_flags']:#x}: not a window-compatible program")
    code = module.objects[header["eip_object"] - 1]
    if not code[2] & lx_format.OBJECT_EXECUTABLE or code[2] & lx_format.OBJECT_WRITABLE:
        problems.append("its entry lies in no object of code alone")
    stack = module.objects[header["esp_object"] - 1]
    if header["esp_object"] == header["eip_object"] or header["esp"] != stack[0] or stack[4] != 0:
        problems.append("its stack is no object of its own, entered at its top")
    if shutil.which("file"):
        said = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout
        if "LX for OS/2 (console)" not in said:
            problems.append(f"file calls it {said.strip()!r}")
    return problems


def stub_problems(path, dos):
    """What is wrong with what the program does on DOS: its stub's line and exit code 1."""
    with tempfile.TemporaryDirectory(prefix="orvane-stub-") as work:
        os.mkdir(os.path.join(work, "node"))
        shutil.copy(path, os.path.join(work, "STUB.EXE"))  # a name DOS can give
        code, out, err = dos.run(os.path.join(work, "STUB.EXE"), [], os.path.join(work, "node"), {}, 60)
    if (code, out) != (1, STUB_LINE):
        return [f"on DOS, its stub gave exit code {code} and {out!r} {err.decode()}, not 1 and {STUB_LINE!r}"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", required=True)
    parser.add_argument("programs", nargs="+")
    options = parser.parse_args()
    failed = False
    dos = systems.Dos() if shutil.which("dosbox") else None
    if dos is None:
        print("its DOS stub not run: no dosbox on the PATH (scripts/setup.sh installs it)")
    else:
        dos.start()
    try:
        for path in options.programs:
            problems = problems_of(path, options.calls) + (stub_problems(path, dos) if dos else [])
            for problem in problems:
                print(f"FAIL {path}: {problem}")
            failed = failed or bool(problems)
            print(lx_format.summary(path))
    finally:
        if dos is not None:
            dos.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
