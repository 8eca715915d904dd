"""How the scenario runner starts each system's build: the one place that knows it.

A system gives its name and banner, whether its file names fold case (then the runner
derives the table's expectations in upper case, see case_folding.py), how the scenario
folder and the hatch program are named to the build (a DOS build sees its folder as C:),
what to do once before and after the whole table (an emulator's server), and how one run
is started. It may also say how a run's console goes elsewhere (console_to) and how
another run's lock is held (lock_held), for the scenarios that ask.
"""

import contextlib
import fcntl
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


class Posix:
    name = "posix"
    banner = "Orvane {v4.0.Unix.Alpha}"
    names_fold_case = False

    def start(self):
        pass

    def stop(self):
        pass

    def folder_name(self, folder):
        return folder

    def hatch_name(self, hatch, folder):
        return hatch

    def run(self, program, args, cwd, env, timeout, console_to=None):
        if console_to is not None:
            return self.run_with_console(program, args, cwd, env, timeout, console_to)
        try:
            done = subprocess.run([program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
            return done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired as stopped:
            return None, stopped.stdout or b"", stopped.stderr or b""

    @contextlib.contextmanager
    def lock_held(self, path):
        """The run lock taken as another run of this build would take it."""
        with open(path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            yield

    def run_with_console(self, program, args, cwd, env, timeout, console_to):
        """Standard output on /dev/full, closed, or a pipe read for 300 bytes and then
        closed, as `orvane | head -c 300` does."""
        console = {"full": open("/dev/full", "wb"), "closed": subprocess.DEVNULL, "broken": subprocess.PIPE}[console_to]
        close_stdout = (lambda: os.close(1)) if console_to == "closed" else None
        child = subprocess.Popen([program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=console,
                                 stderr=subprocess.PIPE, preexec_fn=close_stdout)
        if console_to == "broken":
            child.stdout.read(300)
            child.stdout.close()
            child.stdout = None
        try:
            stderr = child.communicate(timeout=timeout)[1]
            return child.returncode, b"", stderr
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            return None, b"", b""
        finally:
            if console_to == "full":
                console.close()


class Os2(Posix):
    """orvane-os2 runs here over its layer of OS/2 calls, a program of this machine.

    A .CMD hatch program starts through the command interpreter that COMSPEC names; in
    the scenarios that is os2_cmd.sh, which stands in for CMD.EXE by running the batch
    file with /bin/sh (a scenario may name another one, or none)."""
    name = "os2"
    banner = "Orvane {v4.0.OS2.Alpha}"
    names_fold_case = True
    command_interpreter = os.path.join(os.path.dirname(HERE), "tools", "os2_cmd.sh")

    def run(self, program, args, cwd, env, timeout, **how):
        env = dict(env)
        env.setdefault("COMSPEC", self.command_interpreter)
        return super().run(program, args, cwd, env, timeout, **how)


SYSTEMS = {system.name: system for system in (Posix, Os2)}
