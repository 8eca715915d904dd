#!/usr/bin/env python3
"""The console of the native program: its line ends, and UTF-8 on a terminal that shows it.

The same run (a schedule with a wrong date entry, whose Russian message goes to the
console only, and a description that holds every CP866 byte from 80h to FFh) is made
with standard output on a pseudo-terminal, a file and a pipe, under several locales.
A terminal whose locale speaks UTF-8 must show the CP866 text converted to UTF-8; every
other console, and hatch.log always, must get the CP866 bytes themselves. Every console
line ends with LF alone, as this system's text does; every line of hatch.log with CR LF.

Usage: utf8_console.py --program PATH
"""

import argparse
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import tty

BAD_DATE = "Ошибка в записи даты.."
HIGH_BYTES = bytes(range(0x80, 0x100))
CONFIGURATION = (b"POSTPROG /bin/true @FILE @DESC\r\n"
                 b"AREA NEWS WEEKLY X\r\nEND\r\n"
                 b"AREA SOFT\r\n"
                 b'FILE a.txt -DESC "' + HIGH_BYTES + b'" -STAY\r\n'
                 b"END\r\n")
STAMP = re.compile(rb"^ \d\d\.\d\d\.\d\d \d\d:\d\d:\d\d ", re.M)

# (name, environment, console, whether the console must show UTF-8)
CASES = [
    ("terminal, LC_ALL=C.UTF-8", {"LC_ALL": "C.UTF-8"}, "terminal", True),
    ("terminal, LANG=C.UTF-8 alone", {"LANG": "C.UTF-8"}, "terminal", True),
    ("terminal, LC_CTYPE=C.UTF-8 under LANG=C", {"LANG": "C", "LC_CTYPE": "C.UTF-8"}, "terminal", True),
    ("terminal, LC_ALL=C over LANG=C.UTF-8", {"LANG": "C.UTF-8", "LC_ALL": "C"}, "terminal", False),
    ("terminal, no locale set", {}, "terminal", False),
    ("file, LC_ALL=C.UTF-8", {"LC_ALL": "C.UTF-8"}, "file", False),
    ("pipe, LC_ALL=C.UTF-8", {"LC_ALL": "C.UTF-8"}, "pipe", False),
]


def environment(settings):
    env = {name: value for name, value in os.environ.items() if not name.startswith("LC_") and name != "LANG"}
    env.update(settings)
    return env


def read_terminal(master):
    data = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program ended and closed the terminal's other side
            break
        if not chunk:
            break
        data += chunk
    return data


def run(program, folder, env, console):
    """Runs one full run in folder and gives what reached its standard output."""
    command = [program, "-D"]
    if console == "terminal":
        master, slave = pty.openpty()
        tty.setraw(slave)  # no LF to CR LF mapping: the bytes arrive as written
        child = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=slave,
                                 stderr=subprocess.DEVNULL)
        os.close(slave)
        data = read_terminal(master)
        os.close(master)
        child.wait(timeout=30)
        return data
    if console == "file":
        path = os.path.join(folder, "..", "console.out")
        with open(path, "wb") as out:
            subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=out, timeout=30, check=True)
        with open(path, "rb") as out:
            return out.read()
    return subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          timeout=30, check=True).stdout


def without_stamps(data):
    return STAMP.sub(b" ", data)


def check_case(program, settings, console, utf8):
    top = tempfile.mkdtemp(prefix="orvane-console-")
    try:
        folder = os.path.join(top, "node")
        os.makedirs(folder)
        with open(os.path.join(folder, "orvane.cfg"), "wb") as f:
            f.write(CONFIGURATION)
        with open(os.path.join(folder, "a.txt"), "wb") as f:
            f.write(b"x")
        shown = run(program, folder, environment(settings), console)
        with open(os.path.join(folder, "hatch.log"), "rb") as f:
            log = f.read()
    finally:
        shutil.rmtree(top, ignore_errors=True)

    problems = []
    message = BAD_DATE.encode("cp866") + b"\n"
    if b"Executing /bin/true a.txt " + HIGH_BYTES + b" \r\n" not in log:
        problems.append("hatch.log lacks the CP866 bytes of the Executing line")
    if BAD_DATE.encode("cp866") in log:
        problems.append("hatch.log holds the console-only message")
    if log.count(b"\n") != log.count(b"\r\n") or log.count(b"\r") != log.count(b"\n"):
        problems.append("hatch.log holds a line that does not end with CR LF")
    if b"\r" in shown or not shown.endswith(b"\n"):
        problems.append("the console's lines do not end with LF alone")
    if utf8:
        if BAD_DATE.encode("utf-8") + b"\n" not in shown:
            problems.append("the terminal does not show the message in UTF-8")
        try:
            shown = shown.decode("utf-8").encode("cp866")
        except UnicodeError as error:
            problems.append(f"the terminal gets text that is not UTF-8 of CP866: {error}")
            return problems
    elif message not in shown:
        problems.append("the console does not get the message's CP866 bytes")
    # Without the message, the console shows what the log holds, line for line.
    if without_stamps(shown.replace(message, b"", 1)) != without_stamps(log.replace(b"\r\n", b"\n")):
        problems.append("the console's lines are not the log's lines" +
                        (", turned back into CP866" if utf8 else ""))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    program = os.path.abspath(parser.parse_args().program)
    failed = 0
    for name, settings, console, utf8 in CASES:
        problems = check_case(program, settings, console, utf8)
        print(("FAIL " if problems else "PASS ") + name)
        for problem in problems:
            print("  " + problem)
        failed += bool(problems)
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
