#!/usr/bin/env python3
"""A Wine prefix of its own for the Windows build's tests, made once and shared.

Making a prefix costs seconds (wineboot); starting a program in it costs about 50 ms
once a persistent wineserver runs, and about ten times that without one. So the test
command makes one prefix, keeps one server for all of its Windows tests, and removes
both at the end:

    wine_prefix.py make DIR     make the prefix in DIR and start its server
    wine_prefix.py remove DIR   stop the server and remove DIR

A test started with ORVANE_WINE_PREFIX=DIR in its environment uses that prefix; one
started without makes a temporary one for itself (Prefix.own()).
"""

import os
import shutil
import subprocess
import sys
import tempfile

PREFIX_VARIABLE = "ORVANE_WINE_PREFIX"


def windows_path(path):
    """The name a Windows program under Wine sees for a host path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Prefix:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.made_here = False

    @classmethod
    def shared_or_own(cls):
        """The prefix the test command made, or a temporary one of this process."""
        folder = os.environ.get(PREFIX_VARIABLE)
        if folder:
            return cls(folder)
        prefix = cls(tempfile.mkdtemp(prefix="orvane-wine-"))
        prefix.make()
        prefix.made_here = True
        return prefix

    def environment(self, base=None):
        """The environment a Wine program of this prefix runs with: no debug output, no
        prompts to install Mono or Gecko."""
        env = dict(os.environ if base is None else base)
        env.update(WINEPREFIX=os.path.join(self.folder, "prefix"), HOME=os.path.join(self.folder, "home"),
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("DISPLAY", None)
        return env

    def make(self):
        os.makedirs(os.path.join(self.folder, "home"), exist_ok=True)
        env = self.environment()
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        subprocess.run(["wineboot", "-i"], check=True, timeout=300, **quiet)
        subprocess.run(["wineserver", "-w"], check=True, timeout=300, **quiet)
        subprocess.run(["wineserver", "-p"], check=True, timeout=60, **quiet)

    def remove(self):
        if os.path.isdir(os.path.join(self.folder, "prefix")):
            subprocess.run(["wineserver", "-k"], env=self.environment(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
            subprocess.run(["wineserver", "-w"], env=self.environment(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def done(self):
        """Removes the prefix if this process made it."""
        if self.made_here:
            self.remove()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("make", "remove"):
        print(__doc__)
        return 2
    prefix = Prefix(sys.argv[2])
    if sys.argv[1] == "make":
        prefix.remove()  # what a run that was stopped half way left
        prefix.make()
    else:
        prefix.remove()
    return 0


if __name__ == "__main__":
    sys.exit(main())
