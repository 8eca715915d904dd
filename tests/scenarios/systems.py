"""How the scenario runner starts each system's build: the one place that knows it.

A system gives its name and banner, whether its file names fold case (then the runner
derives the table's expectations in upper case, see case_folding.py), the order in which
it lists a folder and the size it lists for an entry, how the scenario folder and the
hatch program are named to the build (a DOS build sees its folder as C:), what to do
once before and after the whole table (an emulator's server), and how one run is
started. It may also say how a run's console goes elsewhere (console_to), how another
run's lock is held (lock_held), and which stop requests a run can be sent and how
(stop_requests, cannot_stop, stop_with), for the scenarios that ask; a short name for
the hatch program (short_hatch), and the hatch program's records as words
(record_lines).

Each system class also states every trait of TRAITS itself: what the scenario table
needs to know of it. The table keys its per-system expectations (on, skip_on) by
traits, never by a system's name, so a new system takes every scenario its traits fit.
"""

import contextlib
import fcntl
import os
import re
import shutil
import subprocess
import signal
import tempfile
import time

import case_folding
import wine_prefix

HERE = os.path.dirname(os.path.abspath(__file__))

# What a scenario may ask of a system.
TRAITS = {
    "names_fold_case": "the program upper-cases the names it is given (case_folding.py derives the expectations)",
    "names_8_3": "file names are 8.3 names: no blank, no leading dot, nothing longer",
    "sizes_32_bit": "file sizes have 32 bits, so no file of 4 GiB can be laid out",
    "dot_files_hidden": "a name that begins with a dot is a hidden entry",
    "sees_host_files": "the program sees the scenario folder as this machine's files: a named pipe or a name "
                       "holding a wildcard reaches it as it was laid out",
    "device_names_in_every_folder": "CON and NUL name devices in every folder",
    "open_files_can_be_erased": "a file the run holds open can be erased by the hatch program",
    "has_run_lock": "a run holds orvane.lck while it runs, and another run's lock can be held (lock_held)",
    "console_can_go_elsewhere": "the runner can send a run's console to a full device, nowhere, or a pipe "
                                "closed by its reader (console_to)",
    "quoted_command_line": "the program splits one command line, a double-quoted stretch being one word "
                           "without its quotes",
    "plain_command_tail": "a program takes its words from a command tail: bytes up to 20h separate them, "
                          "a double quote is an ordinary byte",
    "child_gets_command_line": "the hatch program receives one command line: its name in double quotes, "
                               "a blank and the tail",
    "command_limits_79_126": "a program name holds at most 79 bytes and its tail 126 (else 255 and 255)",
    "refuses_cmd_bytes": "a hatch program may be a CMD.EXE batch file, so names holding & ^ ; % are refused",
    "missing_drive_path_not_found": "a name on a drive that does not exist is not found as a path (3), not as a file",
    "empty_program_path_not_found": "starting a program of no name fails with 3 (path not found), not 2",
    "no_program_error_11": "a file that is no program fails to start with 11 (bad format), not 5",
    "no_program_error_191": "a file that is no program fails to start with the system's 191, not 5",
    "bat_through_comspec": "a .BAT hatch program runs through COMSPEC, which gives back 0",
    "bat_through_cmd_exe": "a .bat hatch program runs through cmd.exe, which gives back the batch file's code",
    "cmd_through_comspec": "a .CMD hatch program runs through the command interpreter COMSPEC names",
    "programs_end_by_signal": "a hatch program can be ended by a signal",
    "killed_program_signal_3": "a killed hatch program is reported as ended by signal 3 (its termination code)",
    "exit_codes_32_bit": "a program's exit code has 32 bits (an exception's status is one)",
    "checked_failure_exit_1": "a checked failure ends the run with exit code 1 rather than the status",
    "report_shows_location": "a checked failure's report is \"Runtime error NNN at SSSS:OOOO.\"",
    "host_process": "the build runs as a process of this machine: the runner can start it as another user or "
                    "under a limit on the size of a file (a prefix command)",
    "file_identity": "the system tells a file apart from another put under its name, and keeps write times finer "
                     "than two seconds",
    "windows_error_numbers": "the system's own error numbers are Windows' (a link loop: 1921, not 40)",
    "reads_what_others_append": "a file open for reading shows what another program appended to it since",
    "keeps_read_only_attribute": "a file keeps the read-only attribute a program gives it",
    "links_and_rights": "the program's own files are POSIX files: a symbolic link is a file it can take away, "
                        "and files carry access rights",
    "writes_meet_a_full_disk": "a write to a disk that a hatch program filled fails at once, and says so",
    "console_lines_end_lf": "console lines end with LF alone, as the system's text does (else CR LF, as hatch.log)",
    "stop_ends_by_signal": "after a stop request the run ends by the signal that asked for it, raised again "
                           "(else with exit code 10)",
    "writes_work_file_out_again": "a work file that a hatch program erased or replaced is written out again from "
                                  "what the run's own handle still reads",
    "sets_files_aside": "the run holds none of its files open while a hatch program runs: it closes them before "
                        "and opens them again by name after",
}


def run_until_stopped(command, cwd, env, timeout, ready, send, go):
    """Starts the command and waits until ready() says that the hatch program waits for
    the file go (HATCH_WAIT_FOR); then sends the stop request, send(child), and lets the
    hatch program go on. (exit code or None, stdout bytes, stderr bytes). Files, not
    pipes: a Wine service that the start brings up would hold a pipe open."""
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        child = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        deadline = time.monotonic() + timeout
        while not ready() and child.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        if child.poll() is None and ready():
            send(child)
        open(go, "wb").close()
        try:
            code = child.wait(timeout=max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            code = None
        stdout.seek(0)
        stderr.seek(0)
        return code, stdout.read(), stderr.read()


def holds(system, condition):
    """Whether a key of a scenario's on or skip_on holds for the system: a trait, "not "
    and a trait, or such terms joined by " and "."""
    def term(words):
        negated = words.startswith("not ")
        trait = words[4:] if negated else words
        if trait not in TRAITS:
            raise KeyError(f"{condition!r} names no trait of systems.TRAITS")
        return bool(getattr(system, trait)) != negated
    return all(term(words) for words in condition.split(" and "))


def missing_traits(system_class):
    """The traits a system class does not state in its own body."""
    return [trait for trait in TRAITS if trait not in vars(system_class)]


class Posix:
    name = "posix"
    banner = "Orvane {v4.0.Unix.Alpha}"
    program = "orvane"  # its name for itself, in its usage
    manual = "man orvane"
    # Traits (TRAITS)
    names_fold_case = False
    names_8_3 = False
    sizes_32_bit = False
    dot_files_hidden = True
    sees_host_files = True
    device_names_in_every_folder = False
    open_files_can_be_erased = True
    has_run_lock = True
    console_can_go_elsewhere = True
    quoted_command_line = False
    plain_command_tail = False
    child_gets_command_line = False
    command_limits_79_126 = False
    refuses_cmd_bytes = False
    missing_drive_path_not_found = False
    empty_program_path_not_found = False
    no_program_error_11 = False
    no_program_error_191 = False
    bat_through_comspec = False
    bat_through_cmd_exe = False
    cmd_through_comspec = False
    programs_end_by_signal = True
    killed_program_signal_3 = False
    exit_codes_32_bit = False
    checked_failure_exit_1 = False
    report_shows_location = False
    host_process = True
    file_identity = True
    windows_error_numbers = False
    reads_what_others_append = True
    keeps_read_only_attribute = True
    links_and_rights = True
    writes_meet_a_full_disk = True
    console_lines_end_lf = True
    stop_ends_by_signal = True
    writes_work_file_out_again = True
    sets_files_aside = False
    short_hatch = "h"  # a name for the hatch program in the scenario's folder
    # The stop requests a run of this build can be sent (stop_with), and how.
    stop_requests = {"terminate": signal.SIGTERM, "hangup": signal.SIGHUP, "interrupt": signal.SIGINT}

    def start(self):
        pass

    def cannot_stop(self, request):
        """Why the stop request cannot be sent to a run of this build, or None."""
        return None if request in self.stop_requests else f"no {request} request can be sent to a run here"

    def stop_with(self, request, program, args, cwd, env, timeout, ready, go):
        """A run sent the stop request while its hatch program waits (run_until_stopped)."""
        def send(child):  # twice: the second changes nothing
            child.send_signal(self.stop_requests[request])
            child.send_signal(self.stop_requests[request])
        return run_until_stopped([program] + args, cwd, env, timeout, ready, send, go)

    def stop(self):
        pass

    def listing_order(self, folder):
        """Entry names in the order the system lists them, which is the order a directory
        scan meets them."""
        return os.listdir(folder)

    def listed_size(self, path):
        return os.path.getsize(path)

    def record_lines(self, data):
        """The hatch program's records, one line each."""
        return data.decode("latin-1").splitlines()

    def folder_name(self, folder):
        return folder

    def hatch_name(self, hatch, folder):
        return hatch

    def host_hatch(self, hatch):
        """A recording hatch program that a program of this machine (a script) can start."""
        return hatch

    def run(self, program, args, cwd, env, timeout, console_to=None, prefix=()):
        if console_to is not None:
            return self.run_with_console(program, args, cwd, env, timeout, console_to)
        try:
            done = subprocess.run(list(prefix) + [program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
            return done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired as stopped:
            return None, stopped.stdout or b"", stopped.stderr or b""

    @contextlib.contextmanager
    def lock_held(self, path):
        """The run lock taken as another run of this build would take it. It is given back
        before the file is closed: a program that another of the runner's threads is
        starting holds a copy of the descriptor until its exec closes it, and the lock
        would last as long as that copy, into the next run of this scenario."""
        with open(path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                yield
            finally:
                fcntl.flock(lock, fcntl.LOCK_UN)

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
    program = "orvane-win32"  # its name for itself, in its usage
    manual = "README.TXT"
    # Traits (TRAITS)
    names_fold_case = True
    names_8_3 = False
    sizes_32_bit = False
    dot_files_hidden = True
    sees_host_files = False
    device_names_in_every_folder = True
    open_files_can_be_erased = False
    has_run_lock = True
    console_can_go_elsewhere = True
    quoted_command_line = True
    plain_command_tail = False
    child_gets_command_line = True
    command_limits_79_126 = False
    refuses_cmd_bytes = True
    missing_drive_path_not_found = False
    empty_program_path_not_found = True
    no_program_error_11 = True
    no_program_error_191 = False
    bat_through_comspec = False
    bat_through_cmd_exe = True
    cmd_through_comspec = False
    programs_end_by_signal = False
    killed_program_signal_3 = False
    exit_codes_32_bit = True
    checked_failure_exit_1 = True
    report_shows_location = False
    host_process = False
    file_identity = True
    windows_error_numbers = True
    reads_what_others_append = True
    keeps_read_only_attribute = True
    links_and_rights = False
    writes_meet_a_full_disk = True
    console_lines_end_lf = False
    stop_ends_by_signal = False
    writes_work_file_out_again = False
    sets_files_aside = False
    short_hatch = Posix.short_hatch
    record_lines = Posix.record_lines
    host_hatch = Posix.host_hatch
    # Wine makes a SIGINT of the program's process the console control event
    # CTRL_C_EVENT, on a thread of its own. Ctrl+Break has no such way in:
    # GenerateConsoleCtrlEvent fails without a console (error 12) and on Wine's console
    # of a terminal (error 6); nor have the close, logoff and shutdown events.
    stop_requests = {"interrupt": signal.SIGINT}

    def cannot_stop(self, request):
        if request in self.stop_requests:
            return None
        return "Wine sends no console control event but CTRL_C_EVENT (for a SIGINT) to a program here"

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

    def stop_with(self, request, program, args, cwd, env, timeout, ready, go):
        """As Posix.stop_with. The event's thread is left a moment before the hatch program
        ends, since nothing outside shows when it has run."""
        def send(child):
            child.send_signal(self.stop_requests[request])
            child.send_signal(self.stop_requests[request])
            time.sleep(1)
        return run_until_stopped(["wine", program] + args, cwd, self.prefix.environment(env), timeout, ready,
                                 send, go)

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
    """orvane-os2.exe, an OS/2 LX program, run here by the loader of tests/os2/ over its
    layer of OS/2 calls (ORVANE_OS2_TOOLS, or build/os2-tools, holds the loader). The
    scenarios' hatch program is record_hatch.exe, the recording hatch program built as an
    OS/2 program, which erases, moves and writes files through the layer, as any OS/2
    program must; a program of this machine may still be started, as a convenience of
    the tests ({host_hatch}, a script).

    A .CMD hatch program starts through the command interpreter that COMSPEC names; in
    the scenarios that is os2_cmd.sh, which stands in for CMD.EXE by running the batch
    file with /bin/sh (a scenario may name another one, or none)."""
    name = "os2"
    banner = "Orvane {v4.0.OS2.Alpha}"
    program = "ORVANE"  # its name for itself, in its usage: ORVANE.EXE of the archive
    manual = "README.TXT"
    # Traits (TRAITS)
    names_fold_case = True
    names_8_3 = False
    sizes_32_bit = False
    dot_files_hidden = True
    sees_host_files = True
    device_names_in_every_folder = False
    open_files_can_be_erased = False
    has_run_lock = True
    console_can_go_elsewhere = True
    quoted_command_line = True
    plain_command_tail = False
    child_gets_command_line = False
    command_limits_79_126 = False
    refuses_cmd_bytes = True
    missing_drive_path_not_found = True
    empty_program_path_not_found = False
    no_program_error_11 = False
    no_program_error_191 = True
    bat_through_comspec = False
    bat_through_cmd_exe = False
    cmd_through_comspec = True
    programs_end_by_signal = True
    killed_program_signal_3 = True  # OS/2 names no signal
    exit_codes_32_bit = False
    checked_failure_exit_1 = True
    report_shows_location = False
    host_process = True
    file_identity = False
    windows_error_numbers = False
    reads_what_others_append = True
    keeps_read_only_attribute = True
    links_and_rights = False
    writes_meet_a_full_disk = True
    console_lines_end_lf = False
    stop_ends_by_signal = False
    # The layer makes them the system's signal exceptions: a kill, Ctrl+C, Ctrl+Break.
    stop_requests = {"terminate": signal.SIGTERM, "interrupt": signal.SIGINT, "break": signal.SIGQUIT}
    writes_work_file_out_again = False
    sets_files_aside = False
    command_interpreter = os.path.join(os.path.dirname(HERE), "tools", "os2_cmd.sh")

    def __init__(self):
        self.tools = os.environ.get("ORVANE_OS2_TOOLS") or os.path.join(HERE, "..", "..", "build", "os2-tools")
        self.loader = os.path.join(self.tools, "lx-loader")

    def stop_with(self, request, program, args, cwd, env, timeout, ready, go):
        env = dict(env)
        env.setdefault("COMSPEC", self.command_interpreter)
        return super().stop_with(request, self.loader, [program] + args, cwd, env, timeout, ready, go)

    def listed_size(self, path):
        return 0 if os.path.isdir(path) else os.path.getsize(path)  # OS/2 lists a folder with no size

    def host_hatch(self, hatch):
        """The scenarios' hatch program is an OS/2 program; this machine's own records alike."""
        return os.environ.get("ORVANE_HOST_HATCH") or os.path.join(HERE, "..", "..", "build", "tests", "record_hatch")

    def run(self, program, args, cwd, env, timeout, **how):
        env = dict(env)
        env.setdefault("COMSPEC", self.command_interpreter)
        env.setdefault("HATCH_CONSOLE_CRLF", "1")  # a hatch program of this machine stands for an OS/2 one
        return super().run(self.loader, [program] + args, cwd, env, timeout, **how)


DOSBOX_CONF = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[ipx]
ipx=false
[dos]
keyboardlayout=none
[autoexec]
"""


class Dos:
    """ORVANE.COM under DOSBox, one DOSBox start per run: the scenario folder is drive C:
    and the current folder, the program's folder P:, the hatch program's H:, the record
    file's R: and the run's own batch file, output and exit code T:. The exit code comes
    back through a chain of IF ERRORLEVEL tests (run_lines), since DOSBox's own is always 0.

    DOS shows every name in capitals and makes its files so: the runner finds them as
    case_folding.host_path says."""

    name = "dos"
    banner = "Orvane {v4.0.DOS.Alpha}"
    program = "ORVANE"  # its name for itself, in its usage
    manual = "README.TXT"
    # Traits (TRAITS)
    names_fold_case = True
    names_8_3 = True
    sizes_32_bit = True
    dot_files_hidden = False  # DOSBox marks no host file hidden
    sees_host_files = False
    device_names_in_every_folder = False  # true of DOS too; its scenario has been Windows' alone so far
    open_files_can_be_erased = True
    has_run_lock = False  # one program at a time: no lock file
    console_can_go_elsewhere = False
    quoted_command_line = False
    plain_command_tail = True
    child_gets_command_line = False
    command_limits_79_126 = True
    refuses_cmd_bytes = False
    missing_drive_path_not_found = True
    empty_program_path_not_found = False
    no_program_error_11 = True
    no_program_error_191 = False
    bat_through_comspec = True
    bat_through_cmd_exe = False
    cmd_through_comspec = False
    programs_end_by_signal = False
    killed_program_signal_3 = False
    exit_codes_32_bit = False
    checked_failure_exit_1 = False
    report_shows_location = True
    host_process = False
    file_identity = False
    windows_error_numbers = False
    reads_what_others_append = True  # every file is opened again by name after a hatch program
    keeps_read_only_attribute = False  # DOSBox's 4301h changes nothing
    links_and_rights = False
    writes_meet_a_full_disk = False  # DOSBox buffers a write to its host folder and loses it there
    console_lines_end_lf = False
    stop_ends_by_signal = False
    writes_work_file_out_again = False
    sets_files_aside = True
    short_hatch = "H.COM"  # DOS starts a program without the "MZ" mark by its name only
    host_hatch = Posix.host_hatch
    # DOSBox 0.74 gives no Ctrl-C or Ctrl-Break to a program here: a Ctrl-C put into the
    # keyboard buffer (INT 16h 05h) is never acted on, neither at a console status call
    # (0Bh) nor at the run's later output, and with no display no key reaches it.
    stop_requests = {}

    def cannot_stop(self, request):
        if request in ("interrupt", "break"):
            return "DOSBox passes no Ctrl-C or Ctrl-Break to a program without a keyboard"
        return f"DOS has no {request} request"

    def __init__(self):
        self.home = None
        self.hatch_folder = None

    def start(self):
        self.dosbox = shutil.which("dosbox")
        if self.dosbox is None:
            raise SystemExit("dosbox is missing: install the Debian package dosbox (scripts/setup.sh does)")
        self.home = tempfile.mkdtemp(prefix="orvane-dosbox-")
        self.conf = os.path.join(self.home, "dosbox.conf")
        with open(self.conf, "w") as f:
            f.write(DOSBOX_CONF)

    def stop(self):
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)

    def folder_name(self, folder):
        return "C:\\"

    def hatch_name(self, hatch, folder):
        self.hatch_folder = os.path.dirname(hatch)
        return "H:\\" + os.path.basename(hatch).upper()

    def listed_size(self, path):
        return os.path.getsize(path)  # DOSBox lists a folder with its host size

    def listing_order(self, folder):
        """DOSBox lists a folder sorted: its folders first, then by name in capitals."""
        return sorted(os.listdir(folder), key=lambda name: (not os.path.isdir(os.path.join(folder, name)),
                                                             case_folding.upper(name)))

    def record_lines(self, data):
        """Each record is a raw command tail; its words as DOS programs take them: bytes up
        to 20h separate, a double quote is an ordinary byte."""
        lines = data.decode("latin-1").split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        return [" ".join("[" + word + "]" for word in re.split(r"[\x00-\x20]+", line) if word)
                for line in lines]

    def run(self, program, args, cwd, env, timeout):
        drives = {"C": cwd, "P": os.path.dirname(program)}
        if self.hatch_folder:
            drives["H"] = self.hatch_folder
        lines = []
        for key, value in sorted(env.items()):
            if key == "HATCH_RECORD":
                drives["R"] = os.path.dirname(value)
                value = "R:\\" + os.path.basename(value).upper()
            if key.startswith("HATCH_"):
                lines.append(f"SET {key}={value}")
        lines += run_lines("P:\\" + os.path.basename(program).upper(), args, "RUN")
        outputs, stopped = self.run_batch(lines, drives, timeout)
        if stopped or outputs["RUN.RC"] is None:
            return None, outputs["RUN.OUT"] or b"", b"DOSBox did not end in time"
        return int(outputs["RUN.RC"].split()[0]), outputs["RUN.OUT"] or b"", b""

    def run_batch(self, lines, drives, timeout):
        """Runs the batch lines in one DOSBox start, from C:, with the drives mounted
        ({letter: host folder, or (host folder, further mount options)}) and T: as a
        folder of its own. Gives the files left in T: ({name: bytes}; None for each of
        the OUT and RC files that run_lines names but that are missing) and whether the
        time ran out."""
        work = tempfile.mkdtemp(prefix="orvane-dos-run-")
        try:
            with open(os.path.join(work, "RUN.BAT"), "wb") as f:
                f.write("".join(line + "\r\n" for line in ["@ECHO OFF", "C:"] + lines).encode("latin-1"))
            commands = []
            for letter, folder in sorted(dict(drives, T=work).items()):
                folder, options = folder if isinstance(folder, tuple) else (folder, "")
                commands.append(f"mount {letter.lower()} \"{folder}\" {options}".rstrip())
            commands += ["c:", "CALL T:\\RUN.BAT", "exit"]
            stopped = self.start_dosbox(commands, work, timeout)
            outputs = {name: read_file(os.path.join(work, name)) for name in os.listdir(work)}
            for line in lines:
                for name in re.findall(r"T:\\(\w+\.(?:OUT|RC))", line):
                    outputs.setdefault(name, None)
            return outputs, stopped
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def start_dosbox(self, commands, work, timeout):
        """True when DOSBox had to be stopped: a run that hangs keeps it alive."""
        command = ["timeout", str(timeout), self.dosbox, "-conf", self.conf, "-noconsole"]
        for line in commands:
            command += ["-c", line]
        env = {"HOME": self.home, "PATH": os.environ.get("PATH", ""),
               "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
        done = subprocess.run(command, env=env, cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return done.returncode == 124


def run_lines(command, args, name):
    """Batch lines that run the command with its standard output in T:\\name.OUT and its
    exit code, in decimal, in T:\\name.RC: DOSBox has no %ERRORLEVEL%, so a chain of IF
    ERRORLEVEL tests writes it (appending: a false IF with > would still empty the file)."""
    lines = [" ".join([command] + args) + f" > T:\\{name}.OUT"]
    for code in range(255):
        lines.append(f"IF ERRORLEVEL {code} IF NOT ERRORLEVEL {code + 1} ECHO {code}>>T:\\{name}.RC")
    lines.append(f"IF ERRORLEVEL 255 ECHO 255>>T:\\{name}.RC")
    return lines


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


SYSTEMS = {system.name: system for system in (Posix, Win32, Os2, Dos)}
for _system in SYSTEMS.values():
    if missing_traits(_system):
        raise TypeError(f"systems.py: class {_system.__name__} does not state {missing_traits(_system)}")
