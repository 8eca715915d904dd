#!/usr/bin/env python3
"""The README's small configuration works as shown: run natively with the example's
hatch.sh in a node holding the files it names, it hatches each of them with its
description (no macro left unreplaced) and ends with exit code 0.

With --dosbox BUILD, the README's DOSBox run from a script instead: its commands, run in
a copy of the DOS example beside the build, show the run's output and its exit code, 0
for the example and 1 once the configuration is gone.

Usage: check_readme.py --program ORVANE --source DIR
       check_readme.py --dosbox BUILD --source DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def small_configuration(readme):
    """The first fenced block after the heading of the configuration."""
    section = readme.split("\n## The configuration\n", 1)[1]
    return re.search(r"\n```\n(.*?)\n```\n", section, re.S).group(1) + "\n"


def dosbox_commands(readme):
    """The indented block after "A DOSBox run from a script", without its indent."""
    section = readme.split("\nA DOSBox run from a script", 1)[1]
    block = re.search(r"\n\n((?: {4}.*\n)+)", section).group(1)
    return "".join(line[4:] + "\n" for line in block.splitlines())


def check_dosbox(options):
    with open(os.path.join(options.source, "README.md")) as f:
        commands = dosbox_commands(f.read())
    top = tempfile.mkdtemp(prefix="orvane-readme-dosbox-")
    try:
        node = os.path.join(top, "node")
        shutil.copytree(os.path.join(options.source, "example/outbound"), os.path.join(node, "outbound"))
        for name in os.listdir(os.path.join(options.source, "example/dos")):
            shutil.copy2(os.path.join(options.source, "example/dos", name), node)
        os.symlink(os.path.abspath(options.dosbox), os.path.join(top, "build"))
        problems = []
        for what, wanted in (("the example", "0"), ("a node without its configuration", "1")):
            if wanted == "1":
                os.remove(os.path.join(node, "ORVANE.CFG"))
            done = subprocess.run(["bash", "-ec", commands], cwd=node, env=dict(os.environ, HOME=top),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=300)
            shown = done.stdout.decode("latin-1")
            ends = "End.." if wanted == "0" else "Can't open configuration file.."
            if done.returncode != 0 or f"exit code {wanted}\n" not in shown or ends not in shown:
                problems.append(f"{what}: the commands showed, expected {ends!r} and exit code {wanted}:\n{shown}")
        for problem in problems:
            print("FAIL " + problem)
        print(f"README DOSBox run: {'failed' if problems else 'passed'}")
        return 1 if problems else 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program")
    parser.add_argument("--dosbox")
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    if options.dosbox:
        return check_dosbox(options)
    with open(os.path.join(options.source, "README.md")) as f:
        config = small_configuration(f.read())
    node = tempfile.mkdtemp(prefix="orvane-readme-")
    try:
        with open(os.path.join(node, "orvane.cfg"), "w") as f:
            f.write(config)
        shutil.copy2(os.path.join(options.source, "example/hatch.sh"), node)
        os.makedirs(os.path.join(node, "out/soft"))
        for name in ("out/news.txt", "out/soft/tool.zip", "out/soft/README.TXT"):
            with open(os.path.join(node, name), "w") as f:
                f.write(name + "\n")
        done = subprocess.run([os.path.abspath(options.program), "-D"], cwd=node, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        shown = done.stdout.decode("latin-1")
        problems = [] if done.returncode == 0 else [f"the run ended with {done.returncode}"]
        for wanted in ("hatch: announcing out/news.txt into NEWS: Daily news",
                       "hatch: announcing out/soft/tool.zip into SOFT: New software"):
            if wanted not in shown:
                problems.append(f"the run does not show {wanted!r}")
        if "README.TXT into" in shown or "@" in "".join(l for l in shown.splitlines() if "Executing" in l):
            problems.append("the run hatched the skipped file or left a macro in a command")
        for problem in problems:
            print("FAIL " + problem)
        if problems:
            print(config + shown)
        print(f"README configuration: {'failed' if problems else 'passed'}")
        return 1 if problems else 0
    finally:
        shutil.rmtree(node, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
