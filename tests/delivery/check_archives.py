#!/usr/bin/env python3
"""The Windows, DOS and OS/2 archives as their users get them: exactly the files listed,
text in plain ASCII with CR LF line ends, a README.TXT that fits 80 columns, DOS and OS/2
names 8.3 in capitals, the OS/2 program an LX program; and the program, unpacked, runs
its example (under Wine, under DOSBox, under the LX loader: there with the stand-in of
example/os2/hatch.sh for HATCH.CMD, as no CMD.EXE runs here).

Usage: check_archives.py {win32|dos|os2} --build DIR --source DIR
"""

import argparse
import glob
import os
import re
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
import systems  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import lx_format  # noqa: E402

import check_example  # noqa: E402

# What each archive holds: its program, then its text files.
ARCHIVES = {
    "win32": ("orvane-win32.exe", ["README.TXT", "orvane.cfg", "hatch.bat", "LICENSE.TXT"]),
    "dos": ("ORVANE.COM", ["README.TXT", "ORVANE.CFG", "HATCH.BAT", "LICENSE.TXT"]),
    "os2": ("ORVANE.EXE", ["README.TXT", "ORVANE.CFG", "HATCH.CMD", "LICENSE.TXT"]),
}
# Where each archive's program comes from in the build.
BUILT = {"win32": "orvane-win32.exe", "dos": "ORVANE.COM", "os2": "orvane-os2.exe"}
DOS_NAME = re.compile(r"[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?")


def check_contents(system, archive, build):
    program, texts = ARCHIVES[system]
    problems = []
    names = archive.namelist()
    if sorted(names) != sorted([program] + texts):
        problems.append(f"the archive holds {sorted(names)}, expected {sorted([program] + texts)}")
    if system in ("dos", "os2"):
        problems += [f"{name} is no DOS name in capitals" for name in names if not DOS_NAME.fullmatch(name)]
    if program in names:
        with open(os.path.join(build, BUILT[system]), "rb") as f:
            if archive.read(program) != f.read():
                problems.append(f"{program} is not the program the build made")
        if system == "os2" and archive.read(program)[:2] != b"MZ":
            problems.append(f"{program} is no OS/2 program")
        elif system == "os2":
            try:
                lx_format.Module(archive.read(program))
            except lx_format.LxError as wrong:
                problems.append(f"{program} is no LX program: {wrong}")
    for name in set(texts) & set(names):
        data = archive.read(name)
        if any(byte > 127 for byte in data):
            problems.append(f"{name} is not plain ASCII")
        if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\n"):
            problems.append(f"{name} does not have CR LF line ends throughout")
        if name == "README.TXT":
            widest = max(len(line) for line in data.decode("latin-1").split("\r\n"))
            if widest > 80:
                problems.append(f"README.TXT has a line of {widest} columns")
    return problems


def check_run(system, archive, source):
    """Unpacks the archive into a node, adds the folders its example names (as its
    README.TXT says), and runs the program there once."""
    program = ARCHIVES[system][0]
    launcher = systems.SYSTEMS[system]()
    node = tempfile.mkdtemp(prefix=f"orvane-archive-{system}-")
    try:
        archive.extractall(node)
        os.chmod(os.path.join(node, program), 0o755)
        if system == "os2":
            shutil.copy(os.path.join(source, "example/os2/hatch.sh"), os.path.join(node, "HATCH.CMD"))
        shutil.copytree(os.path.join(source, "example/outbound"), os.path.join(node, "outbound"))
        launcher.start()
        try:
            code, out, _ = launcher.run(os.path.join(node, program), ["-D"], node, {}, 180)
        finally:
            launcher.stop()
        problems = [] if code == 0 else [f"the archive's program ran its example with exit code {code}: {out!r}"]
        return problems + check_example.node_problems(node, system)
    finally:
        shutil.rmtree(node, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("system", choices=sorted(ARCHIVES))
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    found = glob.glob(os.path.join(options.build, f"orvane-*-{options.system}.zip"))
    if len(found) != 1:
        problems = [f"{options.build} holds {found}, expected one archive: cmake --build makes it (target archives)"]
    else:
        with zipfile.ZipFile(found[0]) as archive:
            problems = check_contents(options.system, archive, options.build)
            problems += check_run(options.system, archive, os.path.abspath(options.source))
    for problem in problems:
        print("FAIL " + problem)
    print(f"archive {options.system}: {'failed' if problems else 'passed'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
