#!/usr/bin/env python3
"""The console window's title of orvane-win32.exe under Wine.

Each status line of a run shows in the title of the console's window, mapped from CP866
to Windows-1251, and the title found at the start comes back at every end of the
program: after a full run, after the daily guard's refusal and after a checked failure.
title_watch.exe (see its source) runs the program in a console of its own under a
virtual display (Xvfb), where Wine gives the console a window whose title follows the
console's, and records what the window's title was before, during and after the run;
as the hatch program it records the title at that moment. The watcher runs on a desktop
of its own: the prefix's default desktop may have been started without a display by a
test that runs beside this one, and then gives a console no window.

Usage: console_title_test.py --program orvane-win32.exe --watch title_watch.exe
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
import wine_prefix  # noqa: E402

BANNER = b"Orvane {v4.0.Win.Alpha}"
WATCH_TITLE = b"Orvane title watch"
TAG = "НОВОСТИ"  # the area's tag, CP866 in the configuration, Windows-1251 in the title


class Display:
    """A virtual X display of its own: Xvfb picks a free number and says which."""

    def __enter__(self):
        reading, writing = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-nolisten", "tcp", "-screen", "0",
                                        "800x600x16"], pass_fds=[writing], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writing)
        with os.fdopen(reading) as answer:
            self.name = ":" + answer.readline().strip()
        return self

    def __exit__(self, *failure):
        self.server.terminate()
        self.server.wait(timeout=30)


class Node:
    def __init__(self, top, program, watch, prefix, display):
        self.folder = os.path.join(top, "node")
        self.record = os.path.join(top, "title.rec")
        self.program = program
        self.watch = watch
        self.prefix = prefix
        self.display = display
        os.makedirs(os.path.join(self.folder, "out"))
        with open(os.path.join(self.folder, "out", "a.txt"), "wb") as f:
            f.write(b"x")
        self.write_configuration(b"\r\n")

    def write_configuration(self, line_end):
        """A run leaves the configuration alone when it would write it back unchanged: with
        other line ends than CR LF it is rewritten."""
        lines = [b"POSTPROG " + wine_prefix.windows_path(self.watch).encode() + b" @FILE @AREA",
                 b"AREA " + TAG.encode("cp866"), b"FILE out/a.txt -STAY", b"END"]
        with open(os.path.join(self.folder, "orvane.cfg"), "wb") as f:
            f.write(b"".join(line + line_end for line in lines))

    def run(self, *args, hold=None):
        """The watcher's records of one run: (kind, title) pairs."""
        if os.path.exists(self.record):
            os.remove(self.record)
        command = ["wine", "explorer", "/desktop=orvane-title,800x600", wine_prefix.windows_path(self.watch),
                   "--watch"] + (["--hold", hold] if hold else [])
        command += [wine_prefix.windows_path(self.program)] + list(args)
        env = self.prefix.environment()
        env.update(DISPLAY=self.display.name, TITLE_RECORD=self.record)
        # Files, not pipes: a Wine service started meanwhile would hold a pipe open.
        with tempfile.TemporaryFile() as output:
            code = subprocess.run(command, cwd=self.folder, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                  stderr=output, timeout=120).returncode
            output.seek(0)
            said = output.read()
        lines = self.records_when_done()
        if not lines:
            lines = [b"error the watcher ended with " + str(code).encode() + b" and wrote nothing: " + said]
        return [tuple(line.split(b" ", 1)) if b" " in line else (line, b"") for line in lines]


    def records_when_done(self):
        """The record's lines once the watcher wrote its last one (the desktop may end
        just before the programs on it)."""
        for _ in range(100):
            try:
                with open(self.record, "rb") as f:
                    lines = f.read().splitlines()
            except OSError:
                lines = []
            if lines and (lines[-1].startswith(b"exit ") or lines[-1].startswith(b"error ")):
                return lines
            time.sleep(0.1)
        return lines


def status_titles(watch):
    """The titles of the status lines of a run that hatches out/a.txt, in their order."""
    tag = TAG.encode("cp1251")
    texts = [b"Loading configuration file orvane.cfg", b"Scaning area " + tag + b"...[1]",
             b" -> Hatching file OUT/A.TXT [1/0]",
             b"Executing " + wine_prefix.windows_path(watch).encode() + b" OUT/A.TXT " + tag + b" "]
    return [BANNER + b": " + text for text in texts]


def check_run(what, records, expected_exit, expected_titles, problems):
    def fail(message):
        problems.append(f"{what}: {message}; records: {records!r}")

    kinds = [kind for kind, _ in records]
    if kinds[:1] != [b"before"] or kinds[-2:] != [b"after", b"exit"]:
        fail("the watcher's records are incomplete")
        return
    titles = dict(records)
    if titles[b"before"] != WATCH_TITLE:
        fail("the window did not have the watcher's title at the start")
    if titles[b"after"] != WATCH_TITLE:
        fail("the title found at the start did not come back at the end")
    if titles[b"exit"] != str(expected_exit).encode():
        fail(f"exit code {titles[b'exit']!r}, expected {expected_exit}")
    seen = [title for kind, title in records if kind == b"during"]
    if seen and seen[-1] == WATCH_TITLE:
        seen.pop()  # put back before the program ended
    # Every title seen is a status title, in the run's order (a short one may pass unseen).
    at = 0
    for title in seen:
        while at < len(expected_titles) and expected_titles[at] != title:
            at += 1
        if at == len(expected_titles):
            fail(f"a title that is no status title of this run, or out of order: {title!r}")
            return
    hatch_titles = [title for kind, title in records if kind == b"hatch"]
    if expected_titles:
        executing = expected_titles[-1]
        if hatch_titles != [executing]:
            fail(f"the hatch program did not see the title {executing!r}")
        if executing not in seen:
            fail("the watcher did not see the title the hatch program saw")
    elif seen or hatch_titles:
        fail("the title changed")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--watch", required=True)
    options = parser.parse_args()
    program, watch = os.path.abspath(options.program), os.path.abspath(options.watch)

    prefix = wine_prefix.Prefix.shared_or_own()
    top = tempfile.mkdtemp(prefix="orvane-title-")
    problems = []
    try:
        with Display() as display:
            node = Node(top, program, watch, prefix, display)
            titles = status_titles(watch)
            check_run("a full run", node.run("-D"), 0, titles, problems)
            check_run("a run the daily guard refuses", node.run(), 0, [], problems)
            # the configuration is held open without delete sharing: the run ends with
            # the checked failure's report when it puts the new one in place
            node.write_configuration(b"\n")
            check_run("a run that ends on a checked failure", node.run("-D", hold="orvane.cfg"), 1, titles,
                      problems)
            if not os.path.exists(os.path.join(node.folder, "orvane.tmp")):
                problems.append("the checked failure did not happen where expected: orvane.tmp is gone")
    finally:
        shutil.rmtree(top, ignore_errors=True)
        prefix.done()
    for problem in problems:
        print("FAIL " + problem)
    print("console title: " + ("failed" if problems else "every end of the program puts the title back"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
