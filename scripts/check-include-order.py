#!/usr/bin/env python3
"""Checks that the program's includes run one way: every "#include" of a file of run/,
config/, hatching/, platform/ or tests/conformance/ names a file of its own level or of
a lower one.

Usage: check-include-order.py [source root]
"""

import fnmatch
import pathlib
import re
import sys

# Lowest first. A file takes the level of the first pattern it matches; the patterns
# name files without their extension, so a header and its source share a level, and a
# pattern ending in /* takes a whole folder, /** a folder with those below it (the
# folder decides the level, so a new file lands where its folder stands). A file no pattern names is a fault: the root of
# platform/ holds only the contract.
LEVELS = [
    # The layer of OS/2 calls stands where OS/2 would: it includes nothing of the program.
    ("os2_layer", ["platform/os2_layer/**"]),
    ("contract_texts", ["platform/text", "platform/date_time", "platform/error_codes"]),
    # What tells the systems apart, as data, and the version header the build makes.
    ("system_facts", ["platform/system_facts", "platform/version"]),
    # What several bindings share.
    ("common", ["platform/common/*"]),
    ("system_binding", ["platform/system_binding"]),
    # A binding's own files see the contract and the shared helpers, never the services.
    ("binding", ["platform/posix/*", "platform/win32/*", "platform/dos/*", "platform/os2/*"]),
    ("platform_services", ["platform/services/*"]),
    ("line_words", ["config/line_words", "config/settings", "run/own_files"]),
    ("schedules", ["config/schedules"]),
    ("command_line", ["run/command_line"]),
    ("run_log", ["run/run_log", "run/status_title", "run/daily_guard"]),
    ("run_state", ["run/run_state", "run/work_lines", "run/configuration_guard"]),
    ("hatching", ["hatching/*"]),
    ("rewrite_pass", ["config/rewrite_pass"]),
    ("run_driver", ["run/run_driver"]),
    # The conformance suite runs a binding on its own: only its entry points use it.
    ("conformance", ["tests/conformance/*"]),
    # The entry points are the top: a binding's program, and the conformance program of
    # each system.
    ("main", ["platform/*/main", "tests/conformance/entries/*"]),
]
FOLDERS = ("run", "config", "hatching", "platform", "tests/conformance")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_match(stem, pattern):
    """A folder pattern (ending in /*) takes only the files directly in that folder."""
    if pattern.endswith("/**"):
        return stem.startswith(pattern[:-2])
    if pattern.endswith("/*"):
        folder = pattern[:-2]
        return stem.startswith(folder + "/") and "/" not in stem[len(folder) + 1:]
    return stem == pattern


def level_of(path):
    """Index into LEVELS, or None for a file the order does not place."""
    stem = str(pathlib.PurePosixPath(path).with_suffix(""))
    if any(fnmatch.fnmatch(stem, pattern) for pattern in LEVELS[-1][1]):
        return len(LEVELS) - 1
    for index, (_, patterns) in enumerate(LEVELS):
        if any(folder_match(stem, pattern) for pattern in patterns):
            return index
    return None


def included_name(including, name, root):
    """The included file as the compiler finds it: beside the including file first."""
    beside = pathlib.PurePosixPath(including).parent / name
    return beside.as_posix() if (root / beside).is_file() else name


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = []
    files = sorted(p for folder in FOLDERS for p in (root / folder).rglob("*") if p.suffix in (".h", ".cc"))
    for path in files:
        name = path.relative_to(root).as_posix()
        own = level_of(name)
        if own is None:
            faults.append(f"{name}: not placed in the include order of {sys.argv[0]}")
            continue
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = level_of(included_name(name, match.group(1), root))
            if included is None or included > own:
                where = "a file the order does not place" if included is None else LEVELS[included][0]
                faults.append(f"{name}:{number}: {LEVELS[own][0]} includes {match.group(1)} ({where})")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(files)} files include only their own level or lower")
    return 0


if __name__ == "__main__":
    sys.exit(main())
