#!/usr/bin/env python3
"""Checks that the program's includes run one way: every "#include" of a file of run/,
state/, hatching/, config/, platform/, tests/conformance/ or tests/os2/ names a file of its
own level or of a lower one.

A file's folder places it: the folders stand in one order, lowest first, and a file may
include only files of its own folder or of a folder below. Within a folder the files keep
an order of their own, file by file. Folders that share a band (the bindings) stand side
by side and include nothing of one another.

Usage: check-include-order.py [source root]
"""

import fnmatch
import pathlib
import re
import sys

# Lowest first: (band, folders, levels within the band). A level names files of the band's
# folders by their stem without the extension, so a header and its source share a level;
# "*" takes every file of the folder that no earlier level of the band named, "**" also
# those of the folders below it. A file of a placed folder that no level names is a fault:
# the root of platform/ holds only the contract.
BANDS = [
    # The contract every binding keeps: its texts, what tells the systems apart (with the
    # version header the build makes), and the binding's operations.
    ("contract", ["platform"], [
        ("contract_texts", ["text", "date_time", "error_codes"]),
        ("system_facts", ["system_facts", "version"]),
        ("system_binding", ["system_binding"]),
    ]),
    # What several bindings share.
    ("common", ["platform/common"], [("common", ["*"])]),
    # A binding's own files see the contract and the shared helpers, never the services.
    ("binding", ["platform/posix", "platform/win32", "platform/dos", "platform/os2"], [("binding", ["*"])]),
    # A test tool: the layer of OS/2 calls stands where OS/2 would, below the services and
    # the logic; it follows the OS/2 binding's declarations of those calls.
    ("os2_test_tools", ["tests/os2"], [("os2_layer", ["**"])]),
    ("platform_services", ["platform/services"], [("platform_services", ["*"])]),
    # The configuration's text rules: words, settings, schedules.
    ("config", ["config"], [
        ("line_words", ["line_words", "settings"]),
        ("schedules", ["schedules"]),
    ]),
    # The run's shared state and records: its own files, its log, the state every part
    # works on, and where each line of the configuration goes.
    ("state", ["state"], [
        ("own_files", ["own_files"]),
        ("run_log", ["run_log", "status_title"]),
        ("run_state", ["run_state", "work_lines", "configuration_guard"]),
    ]),
    ("hatching", ["hatching"], [("hatching", ["*"])]),
    # The run's order of steps.
    ("run", ["run"], [
        ("command_line", ["command_line"]),
        ("daily_guard", ["daily_guard"]),
        ("rewrite_pass", ["rewrite_pass"]),
        ("run_driver", ["run_driver"]),
    ]),
    # The conformance suite runs a binding on its own: only its entry points use it.
    ("conformance", ["tests/conformance"], [("conformance", ["*"])]),
]
# The entry points are the top, wherever they lie: a binding's program, and the
# conformance program of each system.
ENTRY_POINTS = ("main", ["platform/*/main", "tests/conformance/entries/*"])
FOLDERS = ("run", "state", "hatching", "config", "platform", "tests/conformance", "tests/os2")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def in_level(rest, pattern):
    """Whether a file, named by its stem within its folder, is one the level names."""
    if pattern == "**":
        return True
    if pattern == "*":
        return "/" not in rest
    return rest == pattern


def place_of(path):
    """(band, level, folder) of a file, or None for a file the order does not place. The
    band and level are indexes, the entry points above every band."""
    stem = str(pathlib.PurePosixPath(path).with_suffix(""))
    if any(fnmatch.fnmatch(stem, pattern) for pattern in ENTRY_POINTS[1]):
        return (len(BANDS), 0, ENTRY_POINTS[0])
    # The deepest folder that holds the file places it: platform/common before platform.
    best = None
    for band, (_, folders, levels) in enumerate(BANDS):
        for folder in folders:
            if stem.startswith(folder + "/") and (best is None or len(folder) > len(best[2])):
                best = (band, levels, folder)
    if best is None:
        return None
    band, levels, folder = best
    rest = stem[len(folder) + 1:]
    for level, (_, patterns) in enumerate(levels):
        if any(in_level(rest, pattern) for pattern in patterns):
            return (band, level, folder)
    return None


def name_of(place):
    if place[0] == len(BANDS):
        return ENTRY_POINTS[0]
    band, levels = BANDS[place[0]][0], BANDS[place[0]][2]
    return band if len(levels) == 1 else f"{band}/{levels[place[1]][0]}"


def included_name(including, name, root):
    """The included file as the compiler finds it: beside the including file first."""
    beside = pathlib.PurePosixPath(including).parent / name
    return beside.as_posix() if (root / beside).is_file() else name


def fault_of(own, included):
    """Why an include from a file at `own` of a file at `included` runs the wrong way, or None."""
    if included is None:
        return "a file the order does not place"
    if included[0] > own[0]:
        return f"{name_of(included)}, a folder above"
    if included[0] == own[0] and own[0] < len(BANDS) and included[2] != own[2]:
        return f"{name_of(included)}, a folder beside its own"
    if included[0] == own[0] and included[1] > own[1]:
        return f"{name_of(included)}, above it in its folder"
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []
    files = sorted(p for folder in FOLDERS for p in (root / folder).rglob("*") if p.suffix in (".h", ".cc"))
    for path in files:
        name = path.relative_to(root).as_posix()
        own = place_of(name)
        if own is None:
            faults.append(f"{name}: not placed in the include order of {sys.argv[0]}")
            continue
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            fault = fault_of(own, place_of(included_name(name, match.group(1), root)))
            if fault:
                faults.append(f"{name}:{number}: {name_of(own)} includes {match.group(1)} ({fault})")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(files)} files include only their own level or lower")
    return 0


if __name__ == "__main__":
    sys.exit(main())
