#!/usr/bin/env python3
"""The example node that sends its files with binkd (example/binkd/), end to end.

Two nodes in a temporary folder, set up by the commands of the README's "A real node
with binkd": the node (2:5020/1) with Orvane, the example's configuration, hatch.py and
its files, and its link (2:5020/2). Each runs a binkd server that listens on 127.0.0.1 alone, on a
free port. Orvane runs on the node, then one poll (binkd -p -P 2:5020/2) sends what it
queued; every hatched file and its .TIC must arrive once in the link's inbound, byte for
byte, with the .TIC's size and CRC right. A second run the same day, and a run the next
day, send nothing twice and only what is new; a file that hatch.py gives up on while the
link stays busy goes the next day, once. hatch.py itself: it gives up without
writing anything while the link stays busy, goes on once the flag is free, and names
the flow files as binkd does. Every binkd the test starts is ended by its process id.

Without binkd the test is skipped (exit code 77), with its reason.

Usage: check_binkd.py --program ORVANE --source DIR
"""

import argparse
import datetime
import importlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import zlib

SKIPPED = 77
NODE, LINK = "2:5020/1", "2:5020/2"
PASSWORD = "secret"
FLOW = "139c0002"  # the link's flow files and flags: net 5020 and node 2 in hexadecimal
# What the example's configuration hatches, by file: its area and description.
HATCHED = {"weekly.txt": ("NEWS", "This week on the node"), "setup.txt": ("SOFT", "New software"),
           "tools12.txt": ("SOFT", "New software"), "nodelist.txt": ("NODELIST", "Node list"),
           "extra.txt": ("SOFT", "New software"), "later.txt": ("SOFT", "New software")}


class Failed(Exception):
    pass


def find_binkd():
    return shutil.which("binkd") or shutil.which("binkd", path="/usr/sbin:/usr/local/sbin")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listeners(port):
    """The local addresses that listen on the TCP port, from /proc/net/tcp and tcp6."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            local, state = row.split()[1], row.split()[3]
            address, hex_port = local.rsplit(":", 1)
            if state == "0A" and int(hex_port, 16) == port:
                found.append(address)
    return found


def session_members(sid):
    """The processes still in the session that a started binkd leads."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == sid and fields[0] != "Z":
            members.append(int(entry))
    return members


class Binkds:
    """The binkd processes this test started, each in a session of its own, so that
    what one forks is found by its session and ended by its own process id too."""

    def __init__(self, program, top):
        self.program = program
        self.top = top
        self.started = []
        self.problems = []

    def start(self, *args, name):
        out = open(os.path.join(self.top, name + ".out"), "wb")
        process = subprocess.Popen([self.program, *args], stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        out.close()
        self.started.append(process)
        return process

    def end(self, process):
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for left in session_members(process.pid):
            self.problems.append(f"binkd {process.pid} left process {left} behind")
            try:
                os.kill(left, signal.SIGKILL)
            except OSError:
                pass

    def end_all(self):
        for process in self.started:
            self.end(process)


def setup_commands(source):
    """The commands of step 2 of the README's "A real node with binkd": the indented
    block whose first line names the folders and the ports."""
    with open(os.path.join(source, "README.md")) as f:
        section = f.read().split("\n## A real node with binkd\n", 1)[1].split("\n## ", 1)[0]
    block = re.search(r"\n {8}(node=.*?)\n\n", section, re.S)
    if not block:
        raise Failed("the README's binkd section has no block that makes the two folders")
    return [line[8:] for line in ("        " + block.group(1)).splitlines()]


def make_nodes(source, top):
    """The node and its link, made by the README's own commands, with folders in `top`
    and free ports in place of the first line's."""
    node, link = os.path.join(top, "node"), os.path.join(top, "link")
    ports = {"node": free_port(), "link": free_port()}
    commands = setup_commands(source)
    commands[0] = f"node={node} link={link} node_port={ports['node']} link_port={ports['link']}"
    done = subprocess.run(["bash", "-euc", "\n".join(commands)], cwd=source, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        raise Failed(f"the README's commands ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    for folder in (node, link):
        with open(os.path.join(folder, "binkd.cfg")) as f:
            left = re.findall(r"@[A-Z_]+@", "".join(line for line in f if not line.startswith("#")))
        if left:
            raise Failed(f"{folder}/binkd.cfg still holds {left}: the README does not say how to fill them")
    return node, link, ports


def wait_until_listening(process, port, problems):
    deadline = time.monotonic() + 20
    while not listeners(port):
        if process.poll() is not None or time.monotonic() > deadline:
            raise Failed(f"binkd did not come to listen on port {port}")
        time.sleep(0.05)
    if listeners(port) != ["0100007F"]:
        problems.append(f"binkd listens on port {port} at {listeners(port)}, not on 127.0.0.1 alone")


def run_orvane(program, node, *args):
    done = subprocess.run([program, *args], cwd=node, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    shown = done.stdout.decode("latin-1")
    queued = sorted(line.split()[1] for line in shown.splitlines() if line.startswith("hatch.py: ") and " queued into " in line)
    return done.returncode, shown, queued


def poll(binkds, node):
    """One poll of the link; its time in seconds."""
    began = time.monotonic()
    process = binkds.start("-p", "-P", LINK, os.path.join(node, "binkd.cfg"), name="poll")
    try:
        code = process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        binkds.end(process)
        raise Failed("the poll did not end within 120 s")
    binkds.end(process)
    if code != 0:
        raise Failed(f"the poll ended with {code}")
    return time.monotonic() - began


def tic_fields(data):
    """The .TIC's keywords and values; its lines must end with CR LF."""
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        raise Failed("a .TIC's lines do not all end with CR LF")
    fields = {}
    for line in data[:-2].split(b"\r\n"):
        keyword, _, value = line.decode("latin-1").partition(" ")
        fields.setdefault(keyword.lower(), []).append(value)
    return fields


def take_arrivals(link, originals, wanted, where):
    """Checks what reached the link's inbound against the files wanted there, then moves
    it away, as a file-echo processor would."""
    inbound = os.path.join(link, "binkd", "inbound")
    names = sorted(os.listdir(inbound))
    tics = [name for name in names if name.endswith(".tic")]
    files = sorted(name for name in names if not name.endswith(".tic"))
    problems = []
    if files != sorted(wanted) or len(tics) != len(wanted):
        problems.append(f"{where}: the inbound holds {names}, expected {sorted(wanted)} and a .TIC for each")
    announced = []
    for tic in tics:
        with open(os.path.join(inbound, tic), "rb") as f:
            fields = tic_fields(f.read())
        name = fields.get("file", ["?"])[0]
        announced.append(name)
        if name not in files or name not in originals:
            problems.append(f"{where}: {tic} announces {name!r}, which did not arrive")
            continue
        with open(os.path.join(inbound, name), "rb") as f:
            data = f.read()
        area, description = HATCHED[name]
        expected = {"area": [area], "origin": [NODE], "from": [NODE], "to": [LINK], "desc": [description],
                    "size": [str(len(data))], "crc": [f"{zlib.crc32(data):08X}"], "pw": [PASSWORD],
                    "seenby": [NODE, LINK]}
        if data != originals[name]:
            problems.append(f"{where}: {name} did not arrive byte for byte")
        for keyword, values in expected.items():
            if fields.get(keyword) != values:
                problems.append(f"{where}: {tic} has {keyword} {fields.get(keyword)}, expected {values}")
        if not fields.get("path", [""])[0].startswith(NODE + " ") or "areadesc" not in fields:
            problems.append(f"{where}: {tic} lacks its Path or Areadesc line")
    if sorted(announced) != sorted(set(announced)):
        problems.append(f"{where}: a file is announced twice: {sorted(announced)}")
    received = os.path.join(os.path.dirname(link), "received")
    os.makedirs(received, exist_ok=True)
    for name in names:
        os.rename(os.path.join(inbound, name), os.path.join(received, f"{where}-{name}"))
    return problems


def node_problems(node, where):
    """After a poll the node holds nothing more for the link: binkd erased the copies and
    the announcements it sent, and the flow file and busy flag are gone."""
    queue = os.path.join(node, "binkd", "queue")
    left = sorted(os.listdir(queue)) if os.path.isdir(queue) else []
    outbound = sorted(name for name in os.listdir(os.path.join(node, "binkd", "outbound"))
                      if name.startswith(FLOW) and not name.endswith(".dlo"))  # .dlo: binkd's own poll
    return [f"{where}: the node still holds {left + outbound}"] if left or outbound else []


def originals_of(source):
    """The example's files by name, as they were before any run (-DELETE erases one)."""
    found = {}
    for folder, _, names in os.walk(os.path.join(source, "example", "outbound")):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
    return found


def round_trips(program, binkd, source, top):
    problems = []
    node, link, ports = make_nodes(source, top)
    originals = originals_of(source)
    binkds = Binkds(binkd, top)
    try:
        for folder, port in ((node, ports["node"]), (link, ports["link"])):
            server = binkds.start("-s", os.path.join(folder, "binkd.cfg"), name=os.path.basename(folder))
            wait_until_listening(server, port, problems)

        first = ["weekly.txt", "setup.txt", "tools12.txt"]
        if datetime.date.today().timetuple()[1:3] == (1, 1):
            first.append("nodelist.txt")  # YEARLY: the first of January
        # (what Orvane runs, what it hatches, what arrives at the next poll)
        runs = [("first run", [], first), ("second run the same day", [], []), ("run again with -D", ["-D"], [])]
        for where, args, wanted in runs:
            code, shown, queued = run_orvane(program, node, *args)
            if code != 0 or queued != sorted(wanted):
                problems.append(f"{where}: Orvane ended with {code} and queued {queued}, expected {sorted(wanted)}:\n"
                                + shown)
            seconds = poll(binkds, node)
            print(f"{where}: poll took {seconds:.2f} s")
            problems += take_arrivals(link, originals, wanted, where) + node_problems(node, where)

        new_day(node, "extra.txt", b"A new tool, the next day.\r\n", originals)
        code, shown, queued = run_orvane(program, node)
        if code != 0 or queued != ["extra.txt"]:
            problems.append(f"next day: Orvane ended with {code} and queued {queued}, expected the new file:\n" + shown)
        poll(binkds, node)
        problems += take_arrivals(link, originals, ["extra.txt"], "next day") + node_problems(node, "next day")
        problems += busy_day(program, binkds, node, link, originals)
    finally:
        binkds.end_all()
    return problems + binkds.problems


def new_day(node, name, data, originals):
    """The flag is yesterday's, and the software folder has a new file."""
    yesterday = time.time() - 86400
    os.utime(os.path.join(node, "EVERYDAY.FLG"), (yesterday, yesterday))
    with open(os.path.join(node, "outbound", "soft", name), "wb") as f:
        f.write(data)
    originals[name] = data


def busy_day(program, binkds, node, link, originals):
    """A day the link stays busy through the whole run: hatch.py gives up on the new file
    and Orvane keeps it; the next day, with the link free, it goes, once."""
    problems = []
    ini = os.path.join(node, "hatch.ini")
    with open(ini) as f:
        settings = f.read()
    with open(ini, "w") as f:
        f.write(re.sub(r"(?m)^wait = .*$", "wait = 0.3", settings))
    busy = os.path.join(node, "binkd", "outbound", FLOW + ".bsy")
    with open(busy, "w") as f:
        f.write("4242\n")
    new_day(node, "later.txt", b"Sent the day after a busy one.\r\n", originals)
    code, shown, queued = run_orvane(program, node)
    if code != 10 or queued or "[err] Hatch program ended with exit code 75" not in shown:
        problems.append(f"busy day: Orvane ended with {code} and queued {queued}, expected 10, nothing queued "
                        "and the hatch program's exit code 75 in the log:\n" + shown)
    os.unlink(busy)  # the mailer's session ends
    new_day(node, "later.txt", originals["later.txt"], originals)
    code, shown, queued = run_orvane(program, node)
    if code != 0 or queued != ["later.txt"]:
        problems.append(f"after the busy day: Orvane ended with {code} and queued {queued}, expected the file "
                        "it kept:\n" + shown)
    poll(binkds, node)
    problems += take_arrivals(link, originals, ["later.txt"], "after the busy day")
    return problems + node_problems(node, "after the busy day")


# ---- hatch.py alone ------------------------------------------------------------------

def load_hatch(source):
    folder = os.path.join(source, "example", "binkd")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module("hatch")


def flow_names(source):
    """Binkley-style names: the default zone in the outbound, another in outbound.ZZZ
    (hexadecimal), a point in NNNNnnnn.pnt/."""
    hatch = load_hatch(source)
    cases = [("2:5020/2", "out/139c0002"), ("2:5020/2@fidonet", "out/139c0002"), ("1:234/5", "out.001/00ea0005"),
             ("2:5020/2.7", "out/139c0002.pnt/00000007"), ("45:1/65535", "out.02d/0001ffff")]
    return [f"{address} gives {hatch.flow_base('out', 2, hatch.parse_address(address))}, expected {wanted}"
            for address, wanted in cases if hatch.flow_base("out", 2, hatch.parse_address(address)) != wanted]


def hatch_node(top, wait):
    """A node folder with hatch.py's configuration and one file to hatch."""
    folder = tempfile.mkdtemp(dir=top)
    with open(os.path.join(folder, "hatch.ini"), "w") as f:
        f.write(f"[node]\naddress = {NODE}\nlink = {LINK}\npassword = {PASSWORD}\noutbound = outbound\n"
                f"queue = queue\nwait = {wait}\n[areas]\nNEWS = News\n")
    os.makedirs(os.path.join(folder, "outbound"))
    with open(os.path.join(folder, "a.txt"), "wb") as f:
        f.write(b"news\r\n")
    return folder


def tree(folder):
    found = {}
    for where, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(where, name), "rb") as f:
                found[os.path.relpath(os.path.join(where, name), folder)] = f.read()
    return found


def gives_up(source, top):
    """Each way the hatch cannot be done now ends with 75 and leaves the node as it was;
    a flag let go while it waits lets it go on."""
    script = os.path.join(source, "example", "binkd", "hatch.py")
    problems = []
    cases = [("the link's .bsy held", {"outbound/" + FLOW + ".bsy": b"4242\n"}, "NEWS", 75),
             ("the link's .csy held", {"outbound/" + FLOW + ".csy": b"4242\n"}, "NEWS", 75),
             ("a copy of that name still queued", {"queue/a.txt": b"older\r\n"}, "NEWS", 75),
             ("an area it does not know", {}, "OTHER", 78)]
    for what, laid, area, wanted in cases:
        folder = hatch_node(top, 0.3)
        for name, data in laid.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        before = tree(folder)
        done = subprocess.run([script, "a.txt", area, "News"], cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        if done.returncode != wanted or tree(folder) != before:
            problems.append(f"{what}: exit code {done.returncode} (expected {wanted}), the node "
                            f"{'changed' if tree(folder) != before else 'stayed'}: {done.stderr.decode()!r}")

    folder = hatch_node(top, 60)
    flag = os.path.join(folder, "outbound", FLOW + ".bsy")
    with open(flag, "w") as f:
        f.write("4242\n")
    hatch = subprocess.Popen([script, "a.txt", "NEWS", "News"], cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    time.sleep(0.5)
    if hatch.poll() is not None or not os.path.exists(flag):
        problems.append("hatch.py did not wait while the link's .bsy was held")
    else:
        os.unlink(flag)  # the mailer's session ends
    shown = hatch.communicate(timeout=60)[0].decode()
    queue = sorted(os.listdir(os.path.join(folder, "queue"))) if os.path.isdir(os.path.join(folder, "queue")) else []
    flow = os.path.join(folder, "outbound", FLOW + ".flo")
    if hatch.returncode != 0 or len(queue) != 2 or not os.path.exists(flow) or os.path.exists(flag):
        problems.append(f"a flag let go while it waits: exit code {hatch.returncode}, queue {queue}: {shown!r}")
    else:
        with open(flow, "rb") as f:
            entries = f.read().splitlines()
        tic = [name for name in queue if name.endswith(".tic")]
        if entries != [b"^" + os.fsencode(os.path.join(folder, "queue", name)) for name in ("a.txt", *tic)]:
            problems.append(f"the flow file holds {entries}, expected the copy and then its .TIC, each with ^")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    binkd = find_binkd()
    if binkd is None:
        print("SKIP binkd is missing: install the Debian package binkd (scripts/setup.sh does)")
        return SKIPPED
    source = os.path.abspath(options.source)
    top = tempfile.mkdtemp(prefix="orvane-binkd-")
    try:
        problems = flow_names(source) + gives_up(source, top)
        try:
            problems += round_trips(os.path.abspath(options.program), binkd, source, top)
        except Failed as failure:
            problems.append(str(failure))
        for problem in problems:
            print("FAIL " + problem)
        if problems:
            for log in ("node/binkd/binkd.log", "link/binkd/binkd.log"):
                path = os.path.join(top, log)
                if os.path.exists(path):
                    with open(path, errors="replace") as f:
                        print(f"---- {log}\n" + f.read()[-4000:])
        print(f"binkd node: {'failed' if problems else 'passed'}")
        return 1 if problems else 0
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
