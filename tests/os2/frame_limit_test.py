#!/usr/bin/env python3
"""The frame check of the OS/2 build (scripts/stack-budget.py --frame-limit), on code
compiled as the OS/2 build compiles it, with the build's limit (os2_program.cmake): a
frame at the limit fails the check and is named, one below passes; the chain counts the
binding's deepest calls on top.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
with open(os.path.join(ROOT, "platform", "os2", "os2_program.cmake")) as f:
    LIMIT = int(re.search(r"set\(ORVANE_OS2_FRAME_LIMIT (\d+)\)", f.read()).group(1))
# The binding is reached through a virtual call in the program: here not called at all.
SOURCE = """
namespace os2 { int Binding(char* p) { volatile char room[BINDING]; room[0] = *p; return room[0]; } }
int Deep(char* p) { volatile char room[FRAME]; room[0] = *p; return room[0]; }
int main() { char c = 0; return Deep(&c); }
"""


def check(frame, binding=100):
    with tempfile.TemporaryDirectory(prefix="orvane-frames-") as work:
        source = os.path.join(work, "main.cc")
        with open(source, "w") as f:
            f.write(SOURCE)
        subprocess.run(["g++", "-m32", "-O1", "-ffreestanding", "-fno-stack-protector", "-fcallgraph-info=su",
                        f"-DFRAME={frame}", f"-DBINDING={binding}", "-c", source, "-o", "main.cc.o"],
                       cwd=work, check=True)
        done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "stack-budget.py"), "--root", "main",
                               "--budget", "32768", "--frame-limit", str(LIMIT), "--plus-deepest", "os2::",
                               os.path.join(work, "main.cc.o")], capture_output=True, text=True)
        return done.returncode, done.stdout


class FrameLimitTest(unittest.TestCase):
    def test_a_frame_at_the_limit_fails_and_is_named(self):
        code, said = check(LIMIT)
        self.assertEqual(1, code)
        self.assertIn(f"frames of {LIMIT} bytes or more: Deep", said)

    def test_frames_below_the_limit_pass_with_the_binding_counted_on_top(self):
        code, said = check(LIMIT - 96, binding=LIMIT - 1000)
        self.assertEqual(0, code, said)
        self.assertIn("then os2::Binding", said)
        self.assertIn("largest frame", said)


if __name__ == "__main__":
    unittest.main()
