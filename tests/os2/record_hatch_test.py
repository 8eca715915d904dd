#!/usr/bin/env python3
"""The OS/2 recording hatch program (record_hatch_os2.cc) under the loader: it records
its arguments as an OS/2 program splits them, and what it erases, writes or moves goes
through the layer, which refuses as OS/2 does: a file another process holds open is not
erased (32), a move never replaces (5).

Usage: record_hatch_test.py --loader PATH --hatch PATH
"""

import argparse
import fcntl
import os
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None


class RecordHatchTest(unittest.TestCase):
    def test_records_and_changes_files_through_the_layer(self):
        with tempfile.TemporaryDirectory(prefix="orvane-os2-hatch-") as node:
            for name in ("held.txt", "a.txt", "b.txt"):
                with open(os.path.join(node, name), "w") as f:
                    f.write(name)
            env = dict(os.environ, HATCH_RECORD=os.path.join(node, "hatch.rec"), HATCH_ERASE="HELD.TXT",
                       HATCH_WRITE="new.txt", HATCH_MOVE="a.txt|b.txt", HATCH_EXIT="3")
            # Held as another OS/2 program holds a file it opened denying nothing.
            with open(os.path.join(node, "held.txt")) as held:
                fcntl.flock(held, fcntl.LOCK_SH)
                done = subprocess.run([OPTIONS.loader, "--exec", "HATCH.EXE", 'one "two words"  ""three',
                                       OPTIONS.hatch], cwd=node, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=30)
            self.assertEqual(3, done.returncode, done.stderr)
            with open(os.path.join(node, "hatch.rec")) as f:
                self.assertEqual(["[one] [two words] [three]", "erase HELD.TXT: 32", "write new.txt: 0",
                                  "move a.txt|b.txt: 5"], f.read().splitlines())
            self.assertTrue(os.path.exists(os.path.join(node, "held.txt")))
            with open(os.path.join(node, "new.txt"), "rb") as f:
                self.assertEqual(b"; written by the hatch program\r\n", f.read())
            with open(os.path.join(node, "b.txt")) as f:
                self.assertEqual("b.txt", f.read())


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--hatch", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.loader, OPTIONS.hatch = os.path.abspath(OPTIONS.loader), os.path.abspath(OPTIONS.hatch)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
