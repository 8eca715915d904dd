#!/usr/bin/env python3
"""Runs the black-box scenarios of scenarios.py against a built orvane.

Each scenario gets a fresh temporary folder holding only what it lists; the program runs
there with the recording hatch program as its POSTPROG, and the runner compares the exit
code, the rewritten configuration, the lines the run added to hatch.log (without their
time stamp), the console lines that are not log lines, the hatch program's records and
the files left behind.

Usage: run_scenarios.py --program PATH --hatch PATH [--system NAME] [--jobs N] [--only NAME] [--keep]

How a build is started differs by system (systems.py); a scenario may be left out where
a condition on the system's traits holds (skip_on, with the reason) or expect other
things there (on).
"""

import argparse
import concurrent.futures
import contextlib
import datetime
import difflib
import fnmatch
import importlib.util
import itertools
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import case_folding
import systems

RUN_TIMEOUT = 30
STAMP = re.compile(r"^ (\d\d\.\d\d\.\d\d) \d\d:\d\d:\d\d (.*)$", re.S)
PLACEHOLDER = re.compile(r"\{(\w+)(?::([^{}]*))?\}")
LINE_END = re.compile(r"\r\n|\r|\n")
LOCATION = "{location}"  # in an expected console line: a code location, SSSS:OOOO
GIVEN_UP = " ! Log file can't be written (DOS error #101), going on without it.."


# ---- Starting the program -------------------------------------------------------------

def run_program(options, args, cwd, env, **how):
    """Runs the build under test in cwd: (exit code, stdout bytes, stderr bytes), the exit
    code None when the run did not end in time. how, for the systems that can say (see
    systems.py): console_to, where standard output goes instead of a pipe the runner
    reads; prefix, a command that starts the program (as another user, under a limit)."""
    return options.system.run(options.program, args, cwd, env, RUN_TIMEOUT, **how)


class Unavailable(Exception):
    """What a scenario needs cannot be had on this machine (a file system to mount): the
    scenario is left out, with the reason."""


def account(user):
    """(uid, gid) of a user of this machine."""
    import pwd
    entry = pwd.getpwnam(user)
    return entry.pw_uid, entry.pw_gid


def mount_small_disk(folder, size):
    """A file system of `size` bytes of its own at the empty folder, for a scenario that
    fills a disk."""
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise Unavailable("a small file system cannot be mounted here: " + done.stderr.decode().strip())


def fill_disk(folder, free):
    """A file that leaves `free` bytes of the folder's file system."""
    info = os.statvfs(folder)
    room = info.f_bavail * info.f_frsize - free
    if room > 0:
        with open(os.path.join(folder, "filler"), "wb") as f:
            f.write(b"\0" * room)


# ---- Dates ------------------------------------------------------------------------------

def day_before(day):
    return day - datetime.timedelta(days=1)


def same_day_year_before(day):
    try:
        return day.replace(year=day.year - 1)
    except ValueError:  # 29 February
        return day.replace(year=day.year - 1, day=28)


def flag_time(kind, today):
    """A modification time for the work flag: the date the scenario names, at noon, or
    now for "today"."""
    if kind == "today":
        return time.time()
    day = {"yesterday": day_before(today),
           "last_year": same_day_year_before(today),
           "future": today + datetime.timedelta(days=1)}[kind]
    return time.mktime(datetime.datetime(day.year, day.month, day.day, 12, 0, 0).timetuple())


def date_facts(today):
    weekday = (today.weekday() + 1) % 7  # 0 is Sunday
    return {
        "weekday": str(weekday),
        "other_weekday": str((weekday + 1) % 7),
        "day": str(today.day),
        "day_hex": "%X" % today.day,
        "other_day": str(today.day % 28 + 1),
        "year": str(today.year),
        "other_year": str(today.year + 1),
        "today": today.strftime("%d.%m.%y"),
    }


def conditions(today):
    return {
        "monday": today.weekday() == 0,
        "sunday": today.weekday() == 6,
        "first_of_month": today.day == 1,
        "jan1": today.month == 1 and today.day == 1,
    }


# ---- Placeholders -----------------------------------------------------------------------

class Filler:
    """Fills {name} and {size:path} placeholders in one pass, so nothing a value brings
    in (the banner's braces) is read as a placeholder again. A size is the one the
    system lists for the entry."""

    def __init__(self, values, folder, system):
        self.values = values
        self.folder = folder
        self.system = system

    def text(self, template):
        def one(match):
            name, argument = match.group(1), match.group(2)
            if name == "size" and argument is not None:
                return str(self.system.listed_size(os.path.join(self.folder, argument)))
            if argument is None and name in self.values:
                return self.values[name]
            return match.group(0)
        return PLACEHOLDER.sub(one, template)

    def __call__(self, value):
        if isinstance(value, str):
            return self.text(value)
        if isinstance(value, list):
            return [self(item) for item in value]
        if isinstance(value, dict):
            return {self.text(key): self(item) for key, item in value.items()}
        return value


def configuration_bytes(value):
    """A list of lines stands for a file with CR LF after every line; a string is taken
    as it is."""
    if isinstance(value, list):
        return "".join(line + "\r\n" for line in value).encode("latin-1")
    return value.encode("latin-1")


# ---- Laying out a folder ----------------------------------------------------------------

def lay_out(folder, run, fill, fill_host, today):
    """Makes the run's files; a link's target is a host path ({hatch} the host's name of
    the hatch program), since the host makes the link."""
    for path, content in fill(run.get("files", {})).items():
        target = os.path.join(folder, path)
        if content is None or path.endswith("/"):
            os.makedirs(target, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(b"x" * content if isinstance(content, int) else content.encode("latin-1"))
    for path, target in fill_host(run.get("links", {})).items():
        os.symlink(target, os.path.join(folder, path))
    for path, size in fill(run.get("sparse", {})).items():
        target = os.path.join(folder, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.truncate(size)
    make_read_only(folder, fill(run.get("read_only", [])))
    for path in fill(run.get("fifos", [])):
        os.mkfifo(os.path.join(folder, path))
    for path in fill(run.get("unreadable", [])):
        os.chmod(os.path.join(folder, path), 0)
    if "flag" in run:
        flag = os.path.join(folder, "EVERYDAY.FLG")
        if run.get("flag_folder"):
            os.makedirs(flag, exist_ok=True)
        else:
            open(flag, "wb").close()
        stamp = flag_time(run["flag"], today)
        os.utime(flag, (stamp, stamp))


def make_read_only(folder, paths):
    """Takes the write permission of the paths that are there (the configuration is
    written after the other files)."""
    for path in paths:
        if os.path.exists(os.path.join(folder, path)):
            os.chmod(os.path.join(folder, path), 0o444)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def tree_state(folder):
    """Every entry under folder with its kind, bytes, mode and modification time, for
    a run that must leave everything as it found it."""
    state = {}
    for top, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(top, name)
            info = os.lstat(path)
            content = read_bytes(path) if os.path.isfile(path) and not os.path.islink(path) else None
            state[os.path.relpath(path, folder)] = (info.st_mode, info.st_mtime_ns, content)
    return state


def flag_state(folder):
    try:
        info = os.stat(os.path.join(folder, "EVERYDAY.FLG"))
    except OSError:
        return None
    return (os.path.isdir(os.path.join(folder, "EVERYDAY.FLG")), info.st_size, info.st_mtime)


# ---- Reading what a run left ------------------------------------------------------------

def split_lines(data, line_end="\r\n"):
    """Lines of text each ended by line_end, and whether any line ended otherwise."""
    text = data.decode("latin-1")
    pieces = text.split(line_end)
    tail = pieces.pop()
    odd = tail != "" or any(LINE_END.search(piece) for piece in pieces)
    if tail:
        pieces.append(tail)
    return pieces, odd


def without_stamps(lines, dates, problems, where, stamped):
    """The texts of the lines; `stamped` says that every non-empty line must carry a
    time stamp (the log file), where the console also shows unstamped lines."""
    texts = []
    for line in lines:
        if len(line) > 255:
            problems.append(f"{where}: a line longer than 255 bytes: {line!r}")
        match = STAMP.match(line)
        if match:
            if match.group(1) not in dates:
                problems.append(f"{where}: a line dated {match.group(1)}, not today: {line!r}")
            texts.append(match.group(2))
        else:
            if stamped and line:
                problems.append(f"{where}: a line without a time stamp: {line!r}")
            texts.append(line)
    return texts


def console_only(console, logged):
    """The console lines left when this run's log lines are taken out in their order,
    and the log lines that never reached the console. A checked failure's report stands
    on the console as the system writes it, and in the log as an error line."""
    rest, at = [], 0
    for line in console:
        if at < len(logged) and logged[at] in (line, "[err] " + line):
            at += 1
        else:
            rest.append(line)
    return rest, logged[at:]


# ---- Comparing ----------------------------------------------------------------------

def with_location(expected, actual):
    """The expected line with its {location} taken from the actual line, when the rest
    of the two agrees."""
    if LOCATION not in expected:
        return expected
    before, after = expected.split(LOCATION, 1)
    pattern = re.escape(before) + "[0-9A-F]{4}:[0-9A-F]{4}" + re.escape(after)
    return actual if re.fullmatch(pattern, actual) else expected


def list_diff(what, expected, actual):
    if expected == actual:
        return None
    lines = difflib.unified_diff([repr(line) for line in expected], [repr(line) for line in actual],
                                 "expected", "actual", lineterm="", n=2)
    return f"{what}, expected and actual:\n    " + "\n    ".join(lines)


def bytes_diff(what, expected, actual):
    if expected == actual:
        return None
    if actual is None:
        return f"{what}: the file is missing"
    return list_diff(what, expected.decode("latin-1").splitlines(True),
                     actual.decode("latin-1").splitlines(True))


class Node:
    """One scenario's folder and what the runs so far did to it."""

    def __init__(self, top, scenario, options, today):
        self.folder = os.path.join(top, "node")
        self.record = os.path.join(top, "record", "hatch.rec")
        os.makedirs(self.folder)
        os.makedirs(os.path.dirname(self.record))
        self.scenario = scenario
        self.options = options
        self.today = today
        self.config_name = scenario.get("cfg_file", "orvane.cfg")
        self.names_fold_case = options.system.names_fold_case
        self.mounted = False
        if "small_disk" in scenario:
            mount_small_disk(self.folder, scenario["small_disk"]["size"])
            self.mounted = True
        if "user" in scenario:
            uid, gid = account(scenario["user"])
            for path in (top, self.folder, os.path.dirname(self.record)):
                os.chown(path, uid, gid)

    def unmount(self):
        if self.mounted:
            subprocess.run(["umount", self.folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def filler(self, run):
        values = date_facts(self.today)
        values.update(hatch=self.options.system.hatch_name(self.options.hatch, self.folder),
                      hatch_file=self.options.hatch, short_hatch=self.options.system.short_hatch,
                      host_hatch=self.options.system.host_hatch(self.options.hatch),
                      dir=self.options.system.folder_name(self.folder), banner=self.options.banner,
                      program=self.options.system.program, manual=self.options.system.manual)
        if "order" in run:
            folder, names = run["order"]
            listed = [name for name in self.options.system.listing_order(os.path.join(self.folder, folder))
                      if name in names]
            if self.names_fold_case:
                listed = [case_folding.upper(name) for name in listed]
            values.update({f"o{n}": name for n, name in enumerate(listed, 1)})
        return Filler(values, self.folder, self.options.system)

    def prepare(self, run, first):
        fill = self.filler({})
        fill_host = Filler(dict(fill.values, hatch=self.options.hatch, dir=self.folder), self.folder,
                           self.options.system)
        lay_out(self.folder, run, fill, fill_host, self.today)
        if first and self.scenario.get("cfg") is not None:
            path = os.path.join(self.folder, self.config_name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:  # laid out by now: the configuration may name {o1}...
                f.write(configuration_bytes(self.filler(run)(self.scenario["cfg"])))
            make_read_only(self.folder, fill(run.get("read_only", [])))
        # After the configuration, which may be the file given a second name or its rights.
        for path, target in fill(run.get("hard_links", {})).items():
            os.link(os.path.join(self.folder, target), os.path.join(self.folder, path))
        for path, mode in fill(run.get("modes", {})).items():
            os.chmod(os.path.join(self.folder, path), mode)
        if first and "small_disk" in self.scenario:
            fill_disk(self.folder, self.scenario["small_disk"]["free"])
        if first and "user" in self.scenario:
            uid, gid = account(self.scenario["user"])
            for top, folders, files in os.walk(self.folder):
                for name in folders + files:
                    os.lchown(os.path.join(top, name), uid, gid)
        # Sizes and listing orders are taken from the folder as the run will find it.
        fill = self.filler(run)
        laid_out = ("files", "links", "hard_links", "modes", "sparse", "read_only", "fifos", "unreadable")
        return fill({key: value for key, value in run.items() if key not in laid_out})

    def path(self, name):
        """Where a file the program names lies here."""
        if self.names_fold_case:
            return case_folding.host_path(self.folder, name)
        return os.path.join(self.folder, name)

    def read_record(self):
        folder, name = os.path.split(self.record)
        path = case_folding.host_path(folder, name) if self.names_fold_case else self.record
        return read_bytes(path) or b""

    def snapshot(self, expected):
        return {
            "config": read_bytes(self.path(self.config_name)),
            "log": read_bytes(self.path("hatch.log")) or b"",
            "record": self.read_record(),
            "flag": flag_state(self.folder),
            "watched": {name: read_bytes(self.path(name)) for name in expected.get("unchanged", [])},
            "tree": tree_state(self.folder) if expected.get("untouched") else None,
        }

    def environment(self, expected):
        env = dict(os.environ)
        for name in ("HATCH_DELETE_ARG", "HATCH_EXIT", "HATCH_SIGNAL", "HATCH_APPEND", "HATCH_FILL", "HATCH_ERASE",
                     "HATCH_REPLACE"):
            env.pop(name, None)
        env["HATCH_RECORD"] = self.record
        env.update(expected.get("env", {}))
        return env

    def lock(self, expected):
        """Another run's lock: of the current folder, or of the folder lock_held names."""
        held = expected.get("lock_held")
        if not held:
            return contextlib.nullcontext()
        return self.options.system.lock_held(self.path("orvane.lck" if held is True else held))

    def run(self, run, first):
        expected = self.prepare(run, first)
        before = self.snapshot(expected)
        dates = {self.today.strftime("%d.%m.%y")}
        with self.lock(expected):
            if "stop_request" in expected:
                code, stdout, stderr = self.run_stopped(expected, before)
            else:
                code, stdout, stderr = run_program(self.options, expected.get("args", []), self.folder,
                                                   self.environment(expected), **self.how(expected))
        dates.add(datetime.date.today().strftime("%d.%m.%y"))

        problems = []
        if code is None:
            problems.append(f"the run did not end within {RUN_TIMEOUT} s")
        elif code != expected.get("exit", 0):
            problems.append(f"exit code {code}, expected {expected.get('exit', 0)}")
        if expected.get("log_given_up"):
            self.check_given_up_log(expected, before, stdout, dates, problems)
        else:
            logged = self.check_log(expected, before, dates, problems)
            if "console_to" not in expected:
                self.check_console(expected, stdout, logged, dates, problems)
        self.check_config(expected, before, problems)
        records = self.options.system.record_lines(self.read_record()[len(before["record"]):])
        problems.append(list_diff("hatch records", expected.get("records", []), records))
        problems += self.check_files(expected, before["watched"], before["flag"])
        if before["tree"] is not None:
            problems.append(self.check_untouched(before["tree"]))
        problems = [problem for problem in problems if problem]
        if problems and stderr:
            problems.append("stderr: " + stderr.decode("latin-1").rstrip())
        return problems

    def run_stopped(self, expected, before):
        """A run sent its stop request while the hatch program of its stop_at-th call (of
        this run) waits: the hatch program goes on once the request is sent."""
        system = self.options.system
        why = system.cannot_stop(expected["stop_request"])
        if why:
            raise Unavailable(why)
        go = os.path.join(os.path.dirname(self.record), "go")
        at = before["record"].count(b"\n") + expected["stop_at"]
        env = dict(self.environment(expected), HATCH_WAIT_FOR=go, HATCH_WAIT_AT=str(at))
        ready = lambda: self.read_record().count(b"\n") >= at
        return system.stop_with(expected["stop_request"], self.options.program, expected.get("args", []),
                                self.folder, env, RUN_TIMEOUT, ready, go)

    def how(self, expected):
        """How the program is started: its console elsewhere, as another user (whose
        files the scenario's folder then are), under a limit on the size of a file."""
        how = {}
        if expected.get("console_to") is not None:
            how["console_to"] = expected["console_to"]
        prefix = []
        if "file_size_limit" in expected:
            prefix += ["prlimit", f"--fsize={expected['file_size_limit']}", "--"]
        if "user" in self.scenario:
            uid, gid = account(self.scenario["user"])
            prefix += ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--"]
        if prefix:
            how["prefix"] = prefix
        return how

    def check_log(self, expected, before, dates, problems):
        """Compares the lines the run added to hatch.log and gives their texts."""
        old = before["log"]
        after = read_bytes(self.path("hatch.log")) or b""
        if not after.startswith(old):
            problems.append("hatch.log no longer begins with what it held before the run")
            old = b""
        lines, odd = split_lines(after[len(old):])
        if odd:
            problems.append("hatch.log holds a line that does not end in CR LF")
        logged = without_stamps(lines, dates, problems, "hatch.log", True)
        wanted = [with_location(line, actual)
                  for line, actual in itertools.zip_longest(expected["log"], logged[:len(expected["log"])], fillvalue="")]
        problems.append(list_diff("log lines", wanted, logged))
        return logged

    def check_given_up_log(self, expected, before, stdout, dates, problems):
        """A log given up part way (log_given_up): the console shows every line of `log`
        and, once among them, the note that the log was given up; hatch.log gained a
        beginning of the console's other lines, byte for byte (its last line perhaps cut
        where the disk was full)."""
        lf = self.options.system.console_lines_end_lf
        lines, odd = split_lines(stdout, "\n" if lf else "\r\n")
        if odd:
            problems.append(f"the console shows a line that does not end in {'LF alone' if lf else 'CR LF'}")
        texts = without_stamps(lines, dates, problems, "console", False)
        notes = texts.count(GIVEN_UP)
        if notes != 1:
            problems.append(f"the console shows the note that the log was given up {notes} times")
        problems.append(list_diff("console lines but the note", expected["log"],
                                  [text for text in texts if text != GIVEN_UP]))
        shown = "".join(line + "\r\n" for line, text in zip(lines, texts) if text != GIVEN_UP).encode("latin-1")
        old = before["log"]
        after = read_bytes(self.path("hatch.log")) or b""
        if not after.startswith(old):
            problems.append("hatch.log no longer begins with what it held before the run")
        elif not shown.startswith(after[len(old):]):
            problems.append("hatch.log gained what the console did not show: " + repr(after[len(old):][-200:]))
        elif after == old:
            problems.append("hatch.log gained nothing: the log was given up before the run began")

    def check_console(self, expected, stdout, logged, dates, problems):
        lf = self.options.system.console_lines_end_lf
        lines, odd = split_lines(stdout, "\n" if lf else "\r\n")
        if odd:
            problems.append(f"the console shows a line that does not end in {'LF alone' if lf else 'CR LF'}")
        rest, unseen = console_only(without_stamps(lines, dates, problems, "console", False), logged)
        if unseen:
            problems.append(f"log lines never shown on the console: {unseen!r}")
        wanted = expected.get("console", [])
        wanted = [with_location(line, actual)
                  for line, actual in itertools.zip_longest(wanted, rest[:len(wanted)], fillvalue="")]
        problems.append(list_diff("console-only lines", wanted, rest))

    def check_config(self, expected, before, problems):
        after = read_bytes(self.path(self.config_name))
        wanted = expected.get("cfg_out", "unchanged")
        if wanted == "unchanged":
            problems.append(bytes_diff("configuration (expected unchanged)", before["config"], after))
        elif wanted == "absent":
            if after is not None:
                problems.append(f"{self.config_name} should be gone")
        else:
            problems.append(bytes_diff("configuration", configuration_bytes(wanted), after))

    def check_untouched(self, before):
        after = tree_state(self.folder)
        changed = sorted(path for path in set(before) | set(after) if before.get(path) != after.get(path))
        return f"the run changed what it had to leave alone: {changed}" if changed else None

    def check_files(self, expected, watched, flag_before):
        problems = []
        absent = list(expected.get("absent", []))
        if "orvane.tmp" not in expected.get("exists", []):
            absent.append("orvane.tmp")
        for path in expected.get("exists", []):
            if not os.path.lexists(self.path(path)):
                problems.append(f"{path} should exist")
        for path in absent:
            if os.path.lexists(self.path(path)):
                problems.append(f"{path} should be gone")
        for path, before in watched.items():
            problems.append(bytes_diff(f"{path} (expected unchanged)", before,
                                       read_bytes(self.path(path))))
        for path, lines in expected.get("file_out", {}).items():
            problems.append(bytes_diff(path, configuration_bytes(lines), read_bytes(self.path(path))))
        for path, mode in expected.get("modes_after", {}).items():
            info = os.lstat(self.path(path)) if os.path.lexists(self.path(path)) else None
            if info is None or not stat.S_ISREG(info.st_mode) or stat.S_IMODE(info.st_mode) != mode:
                found = "nothing" if info is None else oct(info.st_mode)
                problems.append(f"{path} should be a plain file with the rights {mode:o}, found {found}")
        for path in expected.get("read_only_after", []):
            if os.path.exists(self.path(path)) and os.stat(self.path(path)).st_mode & 0o222:
                problems.append(f"{path} should be read-only")

        full_run = "End.." in expected["log"]
        wanted = expected.get("flag_after", "today" if full_run else "unchanged")
        after = flag_state(self.folder)
        if wanted == "today":
            stamp_date = datetime.date.fromtimestamp(after[2]) if after else None
            if after is None or after[0] or after[1] != 0 or stamp_date not in (self.today, datetime.date.today()):
                problems.append(f"EVERYDAY.FLG should be an empty file dated today, found {after}")
        elif wanted == "unchanged" and after != flag_before:
            problems.append(f"EVERYDAY.FLG changed: {flag_before} -> {after}")
        elif wanted == "absent" and after is not None:
            problems.append("EVERYDAY.FLG should not exist")
        return problems


RUN_KEYS = ("args", "env", "files", "links", "hard_links", "modes", "sparse", "read_only", "fifos", "unreadable",
            "console_to", "lock_held", "file_size_limit", "flag", "flag_folder", "order", "stop_request", "stop_at",
            "exit", "log", "log_given_up", "console",
            "cfg_out", "records",
            "exists", "absent", "unchanged", "untouched", "flag_after", "read_only_after", "file_out", "modes_after")


def with_system(run, on, system):
    """The run with the changes of each condition of `on` that holds for the system, in
    the order written."""
    run = dict(run)
    for condition, changes in on.items():
        if systems.holds(system, condition):
            run.update(changes)
    return run


def left_out_reason(scenario, system):
    """Why the scenario is left out on the system, or None."""
    for condition, why in scenario.get("skip_on", {}).items():
        if systems.holds(system, condition):
            return why
    return None


def check_conditions(scenarios):
    """Names of the scenarios whose on or skip_on names something that is no trait."""
    wrong = []
    for scenario in scenarios:
        conditions = [*scenario.get("on", {}), *scenario.get("skip_on", {})]
        conditions += [condition for run in scenario.get("then", []) for condition in run.get("on", {})]
        try:
            for condition in conditions:
                systems.holds(systems.Posix, condition)
        except KeyError as problem:
            wrong.append(f"{scenario['name']}: {problem.args[0]}")
    return wrong


def runs_of(scenario, today, system):
    first = with_system({key: scenario[key] for key in RUN_KEYS if key in scenario}, scenario.get("on", {}), system)
    holds = conditions(today)
    for condition, changes in scenario.get("when", {}).items():
        if holds[condition]:
            first.update(changes)
    then = [with_system(run, run.get("on", {}), system) for run in scenario.get("then", [])]
    runs = [first] + then
    if system.names_fold_case:
        runs = case_folding.fold_runs(scenario, runs)
    return runs


def run_scenario(scenario, options, today):
    """The problems found, the folder kept (or None), and why the scenario could not be
    laid out here (or None)."""
    top = tempfile.mkdtemp(prefix="orvane-scenario-")
    node = None
    try:
        node = Node(top, scenario, options, today)
        problems = []
        for number, run in enumerate(runs_of(scenario, today, options.system)):
            found = node.run(run, number == 0)
            problems += [f"run {number + 1}: {problem}" for problem in found]
        return problems, top if options.keep else None, None
    except Unavailable as why:
        return [], None, str(why)
    finally:
        if node is not None and not options.keep:
            node.unmount()
        if not options.keep:
            shutil.rmtree(top, ignore_errors=True)


def load_table(path):
    loader_spec = importlib.util.spec_from_file_location("scenario_table", path)
    table = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(table)
    return table.SCENARIOS


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Runs orvane's black-box scenarios.")
    parser.add_argument("--program", required=True, help="the orvane build to run")
    parser.add_argument("--hatch", required=True, help="the recording hatch program")
    parser.add_argument("--only", help="run only the scenarios whose name matches (shell pattern)")
    parser.add_argument("--table", default=os.path.join(here, "scenarios.py"))
    parser.add_argument("--system", default="posix", choices=sorted(systems.SYSTEMS),
                        help="the system the build is for, which says how it is started")
    parser.add_argument("--jobs", type=int, default=1, help="scenarios run at once")
    parser.add_argument("--banner", help="the banner of the build (default: the system's)")
    parser.add_argument("--keep", action="store_true", help="keep the scenario folders")
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    options.hatch = os.path.abspath(options.hatch)
    options.system = systems.SYSTEMS[options.system]()
    options.banner = options.banner or options.system.banner

    scenarios = load_table(options.table)
    names = [scenario["name"] for scenario in scenarios]
    doubled = {name for name in names if names.count(name) > 1}
    if doubled:
        print(f"scenario names used twice: {sorted(doubled)}")
        return 1
    wrong = check_conditions(scenarios)
    if wrong:
        print("conditions that name no trait:\n  " + "\n  ".join(wrong))
        return 1
    if options.only:
        scenarios = [s for s in scenarios if fnmatch.fnmatchcase(s["name"], options.only)]
        if not scenarios:
            print(f"no scenario matches {options.only}")
            return 1

    left_out = [(s, left_out_reason(s, options.system)) for s in scenarios]
    left_out = [(s, why) for s, why in left_out if why is not None]
    scenarios = [s for s in scenarios if left_out_reason(s, options.system) is None]
    today = datetime.date.today()
    passed = failed = 0
    options.system.start()
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
            results = pool.map(lambda s: run_scenario(s, options, today), scenarios)
            for scenario, (problems, kept, unavailable) in zip(scenarios, results):
                if unavailable:
                    left_out.append((scenario, unavailable))
                elif problems:
                    failed += 1
                    print(f"FAIL {scenario['name']}")
                    for problem in problems:
                        print("  " + problem.replace("\n", "\n  "))
                else:
                    passed += 1
                    print(f"PASS {scenario['name']}")
                if kept:
                    print(f"  folder kept: {kept}")
    finally:
        options.system.stop()
    for scenario, why in left_out:
        print(f"LEFT OUT {scenario['name']}: {why}")
    print(f"{passed} passed, {failed} failed, {len(left_out)} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
