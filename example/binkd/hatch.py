#!/usr/bin/env python3
"""A hatch program for a node whose mailer is binkd: Orvane starts it once per file.

    hatch.py [--config FILE] FILE AREA [DESCRIPTION...]

It announces FILE in the file-echo AREA to the node's link and queues both for binkd:
a copy of the file and its announcement (a .TIC file of FSC-0087) go into the queue
folder, and both are added to the link's flow file in binkd's Binkley-style outbound,
each with "^", so that binkd erases them once it has sent them. The description is
what follows the area, its words joined by blanks (Orvane's APPENDDESC "@DESC" hands
it over as one argument).

While it works on the outbound it holds the link's busy flag: it makes the link's .bsy
file itself, and waits (wait = seconds, in its configuration) as long as binkd holds
the link's .bsy or .csy. If the flag stays held, or a file of the same name is still
waiting to be sent, it gives up before it writes anything, with exit code 75, so that
the file can be hatched again on a later run.

Its configuration (hatch.ini in the current folder unless --config names another),
folders relative to the configuration's own folder:

    [node]
    address = 2:5020/1          the node's own address
    link = 2:5020/2             the link the files go to
    password = secret           the link's password, for the .TIC's Pw line
    outbound = outbound         binkd's outbound (its domain line's folder)
    queue = queue               where the copies and .TIC files wait to be sent
    zone = 2                    the zone of binkd's domain line (default: the node's)
    wait = 60                   seconds to wait for a busy link
    [areas]
    NEWS = News of the node     each area this node hatches into, with its description

Exit codes: 0 queued; 64 a wrong command line; 66 the file cannot be read; 74 the
queue or the outbound cannot be written; 75 the link stays busy, or a file of that name
is still queued: try again later; 78 a wrong configuration.

Python 3 and its standard library only.
"""

import configparser
import os
import re
import sys
import time
import zlib

EX_USAGE, EX_NOINPUT, EX_IOERR, EX_TEMPFAIL, EX_CONFIG = 64, 66, 74, 75, 78
PROGRAM = "hatch.py"
CREATED_BY = "Created by Orvane's binkd example hatch program"
ADDRESS = re.compile(r"^(\d+):(\d+)/(\d+)(?:\.(\d+))?(?:@[\w.-]+)?$")
POLL_SECONDS = 0.2


class GiveUp(Exception):
    """The hatch cannot be done now: the message to show and the exit code."""

    def __init__(self, message, code):
        super().__init__(message)
        self.code = code


def parse_address(text):
    """(zone, net, node, point) of an address such as 2:5020/1 or 2:5020/1.3@fidonet."""
    match = ADDRESS.match(text.strip())
    if not match:
        raise GiveUp(f"not an address: {text!r}", EX_CONFIG)
    zone, net, node, point = match.groups()
    return int(zone), int(net), int(node), int(point or 0)


def flow_base(outbound, default_zone, address):
    """The link's flow files and busy flags without their extension, as binkd names
    them in a Binkley-style outbound: net and node in hexadecimal, another zone in
    outbound.ZZZ, a point in NNNNnnnn.pnt/."""
    zone, net, node, point = address
    folder = outbound if zone == default_zone else f"{outbound}.{zone:03x}"
    if point:
        return os.path.join(folder, f"{net:04x}{node:04x}.pnt", f"{point:08x}")
    return os.path.join(folder, f"{net:04x}{node:04x}")


def read_configuration(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # area tags keep their letters; they are looked up without regard to case
    try:
        with open(path, encoding="utf-8") as f:
            parser.read_file(f)
    except (OSError, configparser.Error) as error:
        raise GiveUp(f"cannot read the configuration {path}: {error}", EX_CONFIG)
    if not parser.has_section("node"):
        raise GiveUp(f"{path} has no [node] section", EX_CONFIG)
    node = parser["node"]
    here = os.path.dirname(os.path.abspath(path))
    try:
        settings = {
            "address": node["address"].strip(),
            "link": node["link"].strip(),
            "password": node["password"].strip(),
            "outbound": os.path.join(here, node["outbound"].strip()),
            "queue": os.path.join(here, node["queue"].strip()),
            "wait": float(node.get("wait", "60")),
        }
    except KeyError as missing:
        raise GiveUp(f"{path}: [node] has no {missing.args[0]}", EX_CONFIG)
    except ValueError:
        raise GiveUp(f"{path}: wait is not a number of seconds", EX_CONFIG)
    own = parse_address(settings["address"])
    settings["zone"] = int(node.get("zone", str(own[0])))
    settings["link_address"] = parse_address(settings["link"])
    areas = parser["areas"] if parser.has_section("areas") else {}
    settings["areas"] = {tag.upper(): text.strip() for tag, text in areas.items()}
    return settings


def hold_busy_flag(base, wait):
    """Makes the link's .bsy file, once neither it nor the .csy is there; gives up when
    that does not happen within `wait` seconds. The flag holds this process's number,
    as binkd's do."""
    os.makedirs(os.path.dirname(base), exist_ok=True)
    deadline = time.monotonic() + wait
    while True:
        if not os.path.exists(base + ".csy"):
            try:
                fd = os.open(base + ".bsy", os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            except FileExistsError:
                pass
            else:
                with os.fdopen(fd, "w") as flag:
                    flag.write(f"{os.getpid()}\n")
                if not os.path.exists(base + ".csy"):  # binkd began a call meanwhile
                    return
                os.unlink(base + ".bsy")
        if time.monotonic() >= deadline:
            raise GiveUp(f"the link stays busy ({base}.bsy or .csy held): nothing was queued", EX_TEMPFAIL)
        time.sleep(POLL_SECONDS)


def copy_with_crc(source, target):
    """Copies the file and gives its size and CRC-32, of the bytes that were copied."""
    size, crc = 0, 0
    part = target + ".part"
    try:
        with open(source, "rb") as src, open(part, "xb") as dst:
            while block := src.read(1 << 16):
                dst.write(block)
                size += len(block)
                crc = zlib.crc32(block, crc)
            dst.flush()
            os.fsync(dst.fileno())
        os.rename(part, target)
    except BaseException:
        remove_quietly(part)
        raise
    return size, crc


def make_tic_file(queue):
    """A new, empty announcement in the queue, named as FSC-0087 says: two letters of
    the program and six of a time stamp (hexadecimal, counted up while taken)."""
    stamp = int(time.time() * 10)
    for attempt in range(1 << 12):
        name = os.path.join(queue, f"or{(stamp + attempt) & 0xFFFFFF:06x}.tic")
        try:
            return name, os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        except FileExistsError:
            continue
    raise GiveUp(f"no free announcement name in {queue}", EX_IOERR)


def tic_lines(settings, area, name, description, size, crc):
    """The announcement's lines, as bytes (a description keeps the bytes it came in)."""
    node, link = settings["address"], settings["link"]
    now = time.time()
    lines = [f"Area {area}"]
    if settings["areas"].get(area):
        lines.append(f"Areadesc {settings['areas'][area]}")
    lines += [f"Origin {node}", f"From {node}", f"To {link}", f"File {name}"]
    encoded = [line.encode("utf-8") for line in lines]
    if description:
        encoded.append(b"Desc " + description)
    encoded += [line.encode("utf-8") for line in [
        f"Size {size}",
        f"Crc {crc:08X}",
        CREATED_BY,
        f"Path {node} {int(now)} {time.strftime('%a %b %d %H:%M:%S %Y', time.gmtime(now))} UTC",
        f"Seenby {node}",
        f"Seenby {link}",
        f"Pw {settings['password']}",
    ]]
    return encoded


def remove_quietly(path):
    try:
        os.unlink(path)
    except OSError:
        pass


def queue_file(settings, path, area, description):
    """Queues the file and its announcement for the link; the busy flag is held."""
    name = os.path.basename(path)
    queue = settings["queue"]
    os.makedirs(queue, exist_ok=True)
    copy = os.path.join(queue, name)
    if os.path.lexists(copy):
        raise GiveUp(f"{copy} is still waiting to be sent: nothing was queued", EX_TEMPFAIL)
    size, crc = copy_with_crc(path, copy)
    tic = None
    try:
        tic, fd = make_tic_file(queue)
        with os.fdopen(fd, "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in tic_lines(settings, area, name, description, size, crc)))
            f.flush()
            os.fsync(f.fileno())
        base = flow_base(settings["outbound"], settings["zone"], settings["link_address"])
        entries = b"".join(b"^" + os.fsencode(os.path.abspath(p)) + b"\n" for p in (copy, tic))
        with open(base + ".flo", "ab+") as flow:
            if flow.seek(0, os.SEEK_END) > 0:
                flow.seek(-1, os.SEEK_END)
                if flow.read(1) != b"\n":
                    entries = b"\n" + entries  # a last line that another tool left open
            flow.write(entries)
            flow.flush()
            os.fsync(flow.fileno())
    except BaseException:
        remove_quietly(copy)
        if tic:
            remove_quietly(tic)
        raise
    return size, crc, tic


def hatch(arguments):
    config = "hatch.ini"
    if arguments[:1] == ["--config"] and len(arguments) > 1:
        config, arguments = arguments[1], arguments[2:]
    if len(arguments) < 2 or arguments[0].startswith("-"):
        raise GiveUp("usage: hatch.py [--config FILE] FILE AREA [DESCRIPTION...]", EX_USAGE)
    path, area = arguments[0], arguments[1].upper()
    description = b" ".join(os.fsencode(word) for word in arguments[2:]).strip()
    settings = read_configuration(config)
    if area not in settings["areas"]:
        raise GiveUp(f"area {area} is not one of [areas] in {config}: nothing was queued", EX_CONFIG)
    if not os.path.isfile(path) or not os.access(path, os.R_OK):
        raise GiveUp(f"{path} is no file that can be read", EX_NOINPUT)
    base = flow_base(settings["outbound"], settings["zone"], settings["link_address"])
    hold_busy_flag(base, settings["wait"])
    try:
        size, crc, tic = queue_file(settings, path, area, description)
    finally:
        remove_quietly(base + ".bsy")
    print(f"{PROGRAM}: {os.path.basename(path)} ({size} bytes, CRC {crc:08X}) queued into {area} "
          f"for {settings['link']} with {os.path.basename(tic)}")


def main():
    try:
        hatch(sys.argv[1:])
    except GiveUp as reason:
        print(f"{PROGRAM}: {reason}", file=sys.stderr)
        return reason.code
    except OSError as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return EX_IOERR
    return 0


if __name__ == "__main__":
    sys.exit(main())
