"""How the scenario runner starts each system's build: the one place that knows it.

A system gives its name and banner, how the scenario folder and the hatch program are
named to the build (a DOS build sees its folder as C:), what to do once before and after
the whole table (an emulator's server), and how one run is started.
"""

import subprocess


class Posix:
    name = "posix"
    banner = "Orvane {v4.0.Unix.Alpha}"

    def start(self):
        pass

    def stop(self):
        pass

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


SYSTEMS = {system.name: system for system in (Posix,)}
