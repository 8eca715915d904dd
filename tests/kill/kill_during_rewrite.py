#!/usr/bin/env python3
"""Kills orvane with SIGKILL at many points of a run over a large configuration and
checks that the configuration is always the old one or the complete new one, and that
the next run then takes the locks and ends its work.

--shared puts the configuration in a folder of its own beside the node's (-C
../shared/orvane.cfg), as nodes in two folders share one: the run then holds a second
lock there, which a kill must free as it frees the first.

--stop sends SIGTERM instead, a stop request (a service manager's, timeout(1)'s): the run
ends by it after it finished its work, leaving the old configuration, the new one, or one
that lacks only the lines of what it hatched; the next run then hatches only the rest, so
that the two runs together hatch each file once, as one whole run does.

--log-given-up runs the killed runs under a limit on the size of a file that hatch.log
passes a few hatches in, so that each run gives its log up and goes on with the console
alone; they are killed at moments of a whole such run's time, which the log no longer
tells.

--tidy gives the killed runs a hatch program that erases orvane.tmp, as one that tidies
the node: the run notices it after its first hatch, writes the work file out again and
hatches nothing more, leaving the old configuration or one that lacks only the line of
that hatch; the next run, whose hatch program leaves the node alone, hatches the rest."""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

AREAS = 400
FILES_PER_AREA = 2
LOG_LIMIT = 4 << 20  # bytes a file may grow to with --log-given-up
EARLIER_LOG = LOG_LIMIT - 2000  # hatch.log passes the limit a few hatches in


TIDY = "#!/bin/sh\n[ -n \"$ORVANE_KILL_TIDY\" ] && rm -f orvane.tmp\nexit 0\n"


def configuration(tidy=False):
    lines = ["POSTPROG " + ("./tidy.sh" if tidy else "/bin/true") + " @FILE @AREA", "; a large node"]
    for area in range(AREAS):
        due = area % 2 == 0
        lines.append(f"AREA AREA{area} 10 {'DAILY' if due else 'YEARLY 1999'}")
        for n in range(FILES_PER_AREA):
            lines.append(f"FILE out/f{area}_{n}.txt -DESC \"File {n} of area {area}\"")
        lines += [f"SKIP s{area}_{n}.zip" for n in range(20)]
        lines.append("; " + "x" * 200)
        lines.append("END")
    return ("\r\n".join(lines) + "\r\n").encode()


class Node:
    """A node's folder, and where its configuration lies."""

    def __init__(self, top, shared):
        self.folder = os.path.join(top, "node")
        self.config = os.path.join(top, "shared" if shared else "node", "orvane.cfg")
        self.args = ["-D", "-C", "../shared/orvane.cfg"] if shared else ["-D"]

    def lay_out(self, config, log_size=0):
        os.makedirs(os.path.join(self.folder, "out"))
        if log_size:
            with open(os.path.join(self.folder, "hatch.log"), "wb") as f:
                f.write((" 01.01.26 00:00:00 " + "e" * 97 + "\r\n").encode() * (log_size // 118))
        os.makedirs(os.path.dirname(self.config), exist_ok=True)
        with open(self.config, "wb") as f:
            f.write(config)
        with open(os.path.join(self.folder, "tidy.sh"), "w") as f:
            f.write(TIDY)
        os.chmod(os.path.join(self.folder, "tidy.sh"), 0o755)
        for area in range(AREAS):
            for n in range(FILES_PER_AREA):
                with open(os.path.join(self.folder, "out", f"f{area}_{n}.txt"), "w") as f:
                    f.write("x")

    def read_config(self):
        with open(self.config, "rb") as f:
            return f.read()


def tidying(env=None):
    """The environment of a run whose hatch program erases orvane.tmp (--tidy)."""
    return dict(os.environ, ORVANE_KILL_TIDY="1")


def run_whole(program, node, env=None, exit_code=0):
    """A run to its end: the configuration it leaves, and the size of its log."""
    done = subprocess.run([program] + node.args, cwd=node.folder, stdout=subprocess.DEVNULL, env=env)
    assert done.returncode == exit_code, done.returncode
    return node.read_config(), os.path.getsize(os.path.join(node.folder, "hatch.log"))


def hatches_logged(node):
    with open(os.path.join(node.folder, "hatch.log"), "rb") as f:
        return f.read().count(b" Executing ")


def size_of(folder, name):
    try:
        return os.path.getsize(os.path.join(folder, name))
    except OSError:
        return -1


def limited():
    """The limit on a file's size that hatch.log meets (--log-given-up)."""
    resource.setrlimit(resource.RLIMIT_FSIZE, (LOG_LIMIT, LOG_LIMIT))


def run_given_up(program, node):
    """A whole run whose log is given up: the time it took."""
    started = time.monotonic()
    done = subprocess.run([program] + node.args, cwd=node.folder, stdout=subprocess.PIPE, preexec_fn=limited)
    assert done.returncode == 10, done.returncode
    assert b" ! Log file can't be written (DOS error #101), going on without it.." in done.stdout
    return time.monotonic() - started


def kill_when(program, node, whole, room, fraction, stop=False, given_up=False, env=None):
    """Starts a run and kills it once hatch.log holds the fraction of a whole run's log
    (whole, its size: the work file has its room from the first hatch on, so its size
    tells nothing), or with given_up once that fraction of a whole run's time (whole, in
    seconds) has passed; "room" kills it once the work file holds that room, and None at
    the moment orvane.tmp is gone again (the replace)."""
    folder = node.folder
    started = time.monotonic()
    child = subprocess.Popen([program] + node.args, cwd=folder, stdout=subprocess.DEVNULL, start_new_session=True,
                             preexec_fn=limited if given_up else None, env=env)
    seen_work_file = False
    while child.poll() is None:
        size = size_of(folder, "orvane.tmp")
        seen_work_file = seen_work_file or size >= 0
        if fraction == "room" and size >= room:
            break
        if isinstance(fraction, float):
            reached = time.monotonic() - started if given_up else size_of(folder, "hatch.log")
            if reached >= fraction * whole:
                break
        if fraction is None and seen_work_file and size < 0:
            break
    try:
        if stop:
            child.send_signal(signal.SIGTERM)
        else:
            # The whole session: a hatch program started at that moment holds the run's
            # files until its exec closes them.
            os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass  # the run had ended already
    return child.wait()


def next_run(program, node):
    """The run after a kill: a process killed in the middle of starting a hatch program
    may hold the locks for an instant longer."""
    for _ in range(50):
        after = subprocess.run([program] + node.args, cwd=node.folder, stdout=subprocess.DEVNULL).returncode
        if after != 75:
            return after
        time.sleep(0.02)
    return after


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--shared", action="store_true", help="the configuration in a folder beside the node's")
    parser.add_argument("--stop", action="store_true", help="a stop request (SIGTERM) in place of SIGKILL")
    parser.add_argument("--log-given-up", action="store_true", help="runs whose log is given up after a few hatches")
    parser.add_argument("--tidy", action="store_true", help="killed runs whose hatch program erases orvane.tmp")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    old = configuration(args.tidy)
    top = tempfile.mkdtemp(prefix="orvane-kill-")
    passed = failed = 0
    try:
        reference = Node(os.path.join(top, "reference"), args.shared)
        reference.lay_out(old)
        new, whole = run_whole(program, reference)
        assert new != old
        whole_hatches = hatches_logged(reference)
        earlier_log = EARLIER_LOG if args.log_given_up else 0
        if args.log_given_up:
            # A run that gave its log up leaves the same new configuration.
            given_up = Node(os.path.join(top, "given_up"), args.shared)
            given_up.lay_out(old, earlier_log)
            whole = run_given_up(program, given_up)
            assert given_up.read_config() == new
        env = tidying() if args.tidy else None
        stopped = None
        if args.tidy:
            # The run that meets its work file erased: the old configuration but for the
            # line of its one hatch.
            tidied = Node(os.path.join(top, "tidied"), args.shared)
            tidied.lay_out(old)
            stopped, whole = run_whole(program, tidied, env, exit_code=10)
            assert stopped not in (old, new)
        points = ["room", 0.0, 0.05, 0.2, 0.4, 0.6, 0.8, 0.95, 0.99, 1.0, None, None, None]
        for i, fraction in enumerate(points):
            node = Node(os.path.join(top, f"run{i}"), args.shared)
            node.lay_out(old, earlier_log)
            code = kill_when(program, node, whole, len(old), fraction, args.stop, args.log_given_up, env)
            config = node.read_config()
            state = "old" if config == old else "new" if config == new else "stopped" if args.stop else "BROKEN"
            if args.tidy and config == stopped:
                state = "stopped"
            if args.stop and code not in (-signal.SIGTERM, 0):
                state = f"BROKEN (the run ended with {code})"
            # The killed run's locks went with it: the next run does its work.
            after = next_run(program, node)
            done = after == 0 and node.read_config() == new
            if args.stop and hatches_logged(node) != whole_hatches:
                done = False
                print(f"  the two runs hatched {hatches_logged(node)} times, one whole run {whole_hatches}")
            again = "the next run ended with 0" if done else \
                f"the next run ended with {after}, configuration {'new' if node.read_config() == new else 'other'}"
            print(f"{'stop' if args.stop else 'kill'} at {fraction if fraction is not None else 'replace'}: configuration {state}"
                  f" ({len(config)} bytes); {again}")
            if state.startswith("BROKEN") or not done:
                failed += 1
            else:
                passed += 1
            shutil.rmtree(os.path.join(top, f"run{i}"))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
