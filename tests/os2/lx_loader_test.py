#!/usr/bin/env python3
"""The loader of tests/os2/ on small LX programs: one runs, at its objects' own addresses
and moved away from them, its fixups applied across a page; and what OS/2's loader would
refuse, the loader refuses with its reason and exit code 127.

Usage: lx_loader_test.py --loader PATH
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest

import lx_fixtures
from lx_fixtures import lx_format

LOADER = None
REFUSED = 127


def run(data, *options):
    with tempfile.TemporaryDirectory(prefix="orvane-lx-") as work:
        path = os.path.join(work, "TEST.EXE")
        with open(path, "wb") as f:
            f.write(data)
        done = subprocess.run([LOADER, *options, path], stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        return done.returncode, done.stdout, done.stderr.decode("latin-1")


def changed(data, at, new):
    return data[:at] + new + data[at + len(new):]


def first_fixup_at(data):
    module = lx_format.Module(data)
    return module.header_offset + module.header["fixup_records"]


class LoaderTest(unittest.TestCase):
    def test_program_runs_where_its_objects_lie_and_moved_away(self):
        data = lx_fixtures.lx_program(lx_fixtures.HELLO)
        for options in ([], ["--move-objects"]):
            with self.subTest(options=options):
                self.assertEqual((7, b"hello\n", ""), run(data, *options))

    def test_refuses_what_os2_would_refuse(self):
        good = lx_fixtures.lx_program(lx_fixtures.HELLO)
        module = lx_format.Module(good)
        imports = module.header_offset + module.header["import_modules"]
        unknown_ordinal = lx_fixtures.lx_program(lx_fixtures.HELLO, calls=dict(lx_fixtures.CALLS, DosWrite=9999))
        record = first_fixup_at(good)
        cases = [
            ("no LX signature", changed(good, module.header_offset, b"LE"), "no LX signature"),
            ("another module", changed(good, imports + 1, b"DOSCALLX"), "imports from module DOSCALLX"),
            ("an ordinal the layer lacks", unknown_ordinal, "imports ordinal 9999 of DOSCALLS, which the layer"),
            ("a fixup kind it does not know", changed(good, record, bytes([0x05])), "source type 5"),
            ("a library", changed(good, module.header_offset + 0x10, struct.pack("<I", 0x8200)), "not a program"),
            ("no file", b"", "no LX signature"),
        ]
        for what, data, reason in cases:
            with self.subTest(what):
                code, out, err = run(data)
                self.assertEqual(REFUSED, code)
                self.assertIn(reason, err)
                self.assertEqual(b"", out, "nothing of the program ran")


def main():
    global LOADER
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    options, rest = parser.parse_known_args()
    LOADER = os.path.abspath(options.loader)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
