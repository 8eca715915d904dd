#!/usr/bin/env python3
"""The README's small configuration works as shown: run natively with the example's
hatch.sh in a node holding the files it names, it hatches each of them with its
description (no macro left unreplaced) and ends with exit code 0.

Usage: check_readme.py --program ORVANE --source DIR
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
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
