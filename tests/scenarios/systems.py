"""How the scenario runner starts each system's build: the one place that knows it.

A system gives its name and banner, whether its file names fold case (then the runner
derives the table's expectations in upper case, see case_folding.py), the order in which
it lists a folder and the size it lists for an entry, how the scenario folder and the
hatch program are named to the build (a DOS build sees its folder as C:), what to do
once before and after the whole table (an emulator's server), and how one run is
started. It may also say how a run's console goes elsewhere (console_to) and how another
run's lock is held (lock_held), for the scenarios that ask.
"""

import contextlib
import fcntl
import os
import subprocess
import tempfile

import wine_prefix

HERE = os.path.dirname(os.path.abspath(__file__))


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


class Win32:
    """The Windows build under Wine: one prefix and one wineserver for the whole table
    (wine_prefix.py). The hatch program must be a Windows program too, since Wine cannot
    wait for a host program it starts; so must be what holds another run's lock
    (hold_lock.exe of the Windows test programs, in ORVANE_WIN32_TOOLS or build/win32-tools)."""
    name = "win32"
    banner = "Orvane {v4.0.Win.Alpha}"
    names_fold_case = True

    def __init__(self):
        self.prefix = None
        self.tools = os.environ.get("ORVANE_WIN32_TOOLS") or os.path.join(HERE, "..", "..", "build", "win32-tools")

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

    @contextlib.contextmanager
    def lock_held(self, path):
        """The run lock held as another run of this build holds it: open, shared with no one."""
        holder = subprocess.Popen(["wine", os.path.join(self.tools, "hold_lock.exe"), wine_prefix.windows_path(path)],
                                  env=self.prefix.environment(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        try:
            if holder.stdout.readline().strip() != b"held":
                raise RuntimeError("hold_lock.exe could not hold " + path)
            yield
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)

    def folder_name(self, folder):
        return wine_prefix.windows_path(folder)

    def hatch_name(self, hatch, folder):
        return wine_prefix.windows_path(hatch)

    def run(self, program, args, cwd, env, timeout, console_to=None):
        # Files, not pipes: a Wine service that the start brings up inherits the output
        # handles and would hold a pipe open long after the program has ended.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            if console_to is not None:
                return self.run_with_console(program, args, cwd, env, timeout, console_to, stderr)
            try:
                code = subprocess.run(["wine", program] + args, cwd=cwd, env=self.prefix.environment(env),
                                      stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                      timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                code = None
            stdout.seek(0)
            stderr.seek(0)
            return code, stdout.read(), stderr.read()

    def run_with_console(self, program, args, cwd, env, timeout, console_to, stderr):
        """Standard output on /dev/full, closed, or a pipe read for 300 bytes and then
        closed; the end of the program is waited for, never the end of a pipe."""
        console = {"full": open("/dev/full", "wb"), "closed": subprocess.DEVNULL, "broken": subprocess.PIPE}[console_to]
        close_stdout = (lambda: os.close(1)) if console_to == "closed" else None
        child = subprocess.Popen(["wine", program] + args, cwd=cwd, env=self.prefix.environment(env),
                                 stdin=subprocess.DEVNULL, stdout=console, stderr=stderr, preexec_fn=close_stdout)
        if console_to == "broken":
            child.stdout.read(300)
            child.stdout.close()
        try:
            code = child.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            code = None
        finally:
            if console_to == "full":
                console.close()
        stderr.seek(0)
        return code, b"", stderr.read()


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


SYSTEMS = {system.name: system for system in (Posix, Win32, Os2)}
