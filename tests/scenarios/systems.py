"""How the scenario runner starts each system's build: the one place that knows it.

A system gives its name and banner, whether its names fold case, the order in which it
lists a folder and the size it lists for an entry, how the scenario folder and the hatch
program are named to the build (a DOS build sees its folder as C:), what to do once
before and after the whole table (an emulator's server), and how one run is started.
"""

import os
import subprocess
import tempfile

import wine_prefix


class Posix:
    name = "posix"
    banner = "Orvane {v4.0.Unix.Alpha}"
    names_fold_case = False

    def start(self):
        pass

    def stop(self):
        pass

    def listing_order(self, folder):
        return os.listdir(folder)

    def listed_size(self, path):
        return os.path.getsize(path)

    def folder_name(self, folder):
        return folder

    def hatch_name(self, hatch, folder):
        return hatch

    def run(self, program, args, cwd, env, timeout):
        try:
            done = subprocess.run([program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
            return done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired as stopped:
            return None, stopped.stdout or b"", stopped.stderr or b""


class Win32:
    """The Windows build under Wine: one prefix and one wineserver for the whole table
    (wine_prefix.py). The hatch program must be a Windows program too, since Wine cannot
    wait for a host program it starts."""
    name = "win32"
    banner = "Orvane {v4.0.Win.Alpha}"
    names_fold_case = True

    def __init__(self):
        self.prefix = None

    def start(self):
        self.prefix = wine_prefix.Prefix.shared_or_own()

    def stop(self):
        if self.prefix:
            self.prefix.done()

    # Windows lists a folder in the order of its names compared in upper case (Wine as
    # NTFS does), and a folder with the size 0.
    def listing_order(self, folder):
        return sorted(os.listdir(folder), key=str.upper)

    def listed_size(self, path):
        return 0 if os.path.isdir(path) else os.path.getsize(path)

    def folder_name(self, folder):
        return wine_prefix.windows_path(folder)

    def hatch_name(self, hatch, folder):
        return wine_prefix.windows_path(hatch)

    def run(self, program, args, cwd, env, timeout):
        # Files, not pipes: a Wine service that the start brings up inherits the output
        # handles and would hold a pipe open long after the program has ended.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            try:
                code = subprocess.run(["wine", program] + args, cwd=cwd, env=self.prefix.environment(env),
                                      stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                      timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                code = None
            stdout.seek(0)
            stderr.seek(0)
            return code, stdout.read(), stderr.read()


SYSTEMS = {system.name: system for system in (Posix, Win32)}
