#!/usr/bin/env python3
"""The README's Troubleshooting section names every message the program can print: each
text literal of the logic and of the shared failure reports that reads as a message (it
holds a blank between words, or ends with ".."), the start-up messages of ORVANE.COM, and
what the DOS stub of ORVANE.EXE (the OS/2 program) says, must stand in that section. A message added to the code without its line in the table
fails here.

Usage: check_troubleshooting.py --source DIR
"""

import argparse
import pathlib
import re
import sys

# Where the program's own texts are written. The usage of run/command_line.cc is the
# usage, not a message: only its " ! " line counts.
SOURCES = ["run/*.cc", "hatching/*.cc", "state/*.cc", "config/*.cc", "platform/services/*.cc", "platform/common/*.cc"]
USAGE_FILE = "run/command_line.cc"
DOS_START = "platform/dos/dos_start.S"
LX_WRITER = "scripts/lx_writer.py"

# A comment, a character literal or a string literal, whichever starts first.
TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/|'(?:\\.|[^'\\])*'|\"((?:\\.|[^\"\\])*)\"", re.S)


def unescape(literal):
    """The bytes a C++ string literal stands for, shown as the console shows CP866."""
    data = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), literal.encode("latin-1"))
    data = data.replace(b"\\r", b"\r").replace(b"\\n", b"\n").replace(b'\\"', b'"').replace(b"\\\\", b"\\")
    return data.decode("cp866")


def reads_as_message(text):
    text = text.strip()
    return re.search(r"[A-Za-z\u0400-\u04ff]{2}", text) is not None and (" " in text or text.endswith(".."))


def program_messages(root):
    messages = {}
    for pattern in SOURCES:
        for path in sorted(root.glob(pattern)):
            relative = path.relative_to(root).as_posix()
            for match in TOKEN.finditer(path.read_text(encoding="latin-1")):
                if match.group(1) is None:
                    continue
                text = unescape(match.group(1))
                if relative == USAGE_FILE and not text.startswith(" ! "):
                    continue
                if reads_as_message(text):
                    messages.setdefault(text.strip(), relative)
    for match in re.finditer(r'\.ascii "([^"]*)"', (root / DOS_START).read_text()):
        messages.setdefault(match.group(1).replace("\\r\\n$", "").strip(), DOS_START)
    for match in re.finditer(r'STUB_MESSAGE = b"([^"]*)"', (root / LX_WRITER).read_text()):
        messages.setdefault(match.group(1).replace("\\r\\n$", "").strip(), LX_WRITER)
    return messages


def troubleshooting(readme):
    section = readme.split("\n## Troubleshooting\n", 1)[1]
    return section.split("\n## ", 1)[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    root = pathlib.Path(options.source)
    table = troubleshooting((root / "README.md").read_text(encoding="utf-8"))
    messages = program_messages(root)
    missing = [(text, where) for text, where in sorted(messages.items()) if text not in table]
    for text, where in missing:
        print(f"FAIL the README's Troubleshooting does not name {text!r} ({where})")
    print(f"Troubleshooting: {len(messages)} messages, {'%d missing' % len(missing) if missing else 'all named'}")
    # Too few found means the reading of the sources broke, not that all is well.
    if len(messages) < 20:
        print("FAIL fewer than 20 messages found in the sources: the reading of the sources is broken")
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
