#!/usr/bin/env python3
"""Faults an unattended DOS run meets, under DOSBox, all in one DOSBox start: each run
after a fault shows that no prompt waited for an operator, that the system's interrupt
vectors came back, and that the machine still runs the next program.

In that one start, from drive C: (the node), ORVANE.COM runs
  - with its configuration on a drive that does not exist (X:),
  - with its configuration on a read-only drive (E:, mounted as a CD-ROM),
  - with its configuration on another drive (D:), which it must replace whole;
and PROBE.COM, built with the DOS binding's own handlers, raises the critical-error
interrupt (the handler answers "fail"), the Ctrl-C and Ctrl-Break interrupts (noted as
a stop request, the program going on) and a division by zero (the report names the place, exit code 200). Between the steps
PROBE.COM V writes the vectors 00h, 23h and 24h, which must never change.

Usage: unattended_faults.py --program ORVANE.COM --tools FOLDER (HATCH.COM, PROBE.COM)
"""

import argparse
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios"))
import systems  # noqa: E402

TIMEOUT = 120
REPORT = re.compile(r"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.")
POST = "POSTPROG H:\\HATCH.COM @FILE @AREA"
# Enough lines that the copy to the other drive takes many buffers.
LONG_CONFIG = [POST, "AREA NEWS", "FILE C:\\OUT\\A.TXT", "END"] + [f"; line {n} of the node's notes" for n in range(200)]


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


class UnattendedFaults(unittest.TestCase):
    program = None
    tools = None

    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="orvane-dos-faults-")
        folders = {letter: os.path.join(cls.top, letter) for letter in "CDE"}
        for folder in folders.values():
            os.makedirs(folder)
        os.makedirs(os.path.join(folders["C"], "OUT"))
        for name in ("A.TXT", "B.TXT"):
            with open(os.path.join(folders["C"], "OUT", name), "wb") as f:
                f.write(b"to hatch\r\n")
        with open(os.path.join(folders["D"], "ORVANE.CFG"), "wb") as f:
            f.write(crlf(LONG_CONFIG))
        cls.read_only_config = crlf([POST, "AREA NEWS", "FILE C:\\OUT\\B.TXT", "END"])
        with open(os.path.join(folders["E"], "ORVANE.CFG"), "wb") as f:
            f.write(cls.read_only_config)

        lines = ["SET HATCH_RECORD=T:\\HATCH.REC", "H:\\PROBE.COM V > T:\\V0.TXT"]
        steps = [("MISSING", "P:\\ORVANE.COM", ["-D", "-C", "X:\\ORVANE.CFG"]),
                 ("READONLY", "P:\\ORVANE.COM", ["-D", "-C", "E:\\ORVANE.CFG"]),
                 ("CRITICAL", "H:\\PROBE.COM", ["24"]),
                 ("CTRLC", "H:\\PROBE.COM", ["23"]),
                 ("BREAK", "H:\\PROBE.COM", ["1B"]),
                 ("DIVIDE", "H:\\PROBE.COM", ["0"]),
                 ("OTHER", "P:\\ORVANE.COM", ["-D", "-C", "D:\\ORVANE.CFG"])]
        for number, (name, command, args) in enumerate(steps, 1):
            lines += systems.run_lines(command, args, name)
            lines.append(f"H:\\PROBE.COM V > T:\\V{number}.TXT")
        dos = systems.Dos()
        dos.start()
        try:
            drives = {"C": folders["C"], "D": folders["D"], "E": (folders["E"], "-t cdrom"),
                      "P": os.path.dirname(os.path.abspath(cls.program)), "H": os.path.abspath(cls.tools)}
            cls.outputs, cls.stopped = dos.run_batch(lines, drives, TIMEOUT)
        finally:
            dos.stop()
        cls.folders = folders
        cls.vector_runs = len(steps) + 1

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def exit_code(self, name):
        code = self.outputs.get(name + ".RC")
        self.assertIsNotNone(code, f"{name}: no exit code (DOSBox stopped: {self.stopped})")
        return int(code.split()[0])

    def console(self, name):
        return (self.outputs.get(name + ".OUT") or b"").decode("latin-1").splitlines()

    def records(self):
        return systems.Dos().record_lines(self.outputs.get("HATCH.REC") or b"")

    def test_no_step_waited_for_an_operator(self):
        self.assertFalse(self.stopped, "DOSBox had to be stopped: a step waited")

    def test_vectors_are_back_after_every_step(self):
        first = self.outputs.get("V0.TXT")
        self.assertTrue(first, "PROBE V wrote nothing")
        for number in range(1, self.vector_runs):
            self.assertEqual(first, self.outputs.get(f"V{number}.TXT"), f"vectors after step {number}")

    def test_configuration_on_a_missing_drive(self):
        console = self.console("MISSING")
        self.assertTrue(console[-2].endswith(" Can't open configuration file.."), console)
        self.assertTrue(console[-1].endswith(" ! X:\\ORVANE.CFG: Path not found"), console)
        self.assertEqual(self.exit_code("MISSING"), 1)

    def test_configuration_on_a_read_only_drive_ends_before_anything_is_hatched(self):
        console = self.console("READONLY")
        report = REPORT.fullmatch(console[-1]) if console else None
        self.assertIsNotNone(report, f"no report at the end: {console}")
        self.assertEqual(self.exit_code("READONLY"), int(report.group(1)))
        self.assertNotIn("[C:\\OUT\\B.TXT] [NEWS]", self.records())
        with open(os.path.join(self.folders["E"], "ORVANE.CFG"), "rb") as f:
            self.assertEqual(f.read(), self.read_only_config)

    def test_critical_error_answered_with_fail(self):
        self.assertEqual(self.exit_code("CRITICAL"), 3)

    def test_ctrl_c_and_ctrl_break_are_noted_as_a_stop_request(self):
        self.assertEqual(self.exit_code("CTRLC"), 10)
        self.assertEqual(self.exit_code("BREAK"), 10)

    def test_division_by_zero_reported(self):
        self.assertEqual(self.exit_code("DIVIDE"), 200)
        console = self.console("DIVIDE")
        self.assertTrue(console and re.fullmatch(r"Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\.", console[0]), console)

    def test_configuration_on_another_drive_replaced_whole(self):
        self.assertEqual(self.exit_code("OTHER"), 0)
        self.assertTrue(self.console("OTHER")[-2].endswith(" End.."), self.console("OTHER"))
        self.assertIn("[C:\\OUT\\A.TXT] [NEWS]", self.records())
        with open(os.path.join(self.folders["D"], "ORVANE.CFG"), "rb") as f:
            self.assertEqual(f.read(), crlf(LONG_CONFIG[:2] + LONG_CONFIG[3:]))
        self.assertEqual(sorted(os.listdir(self.folders["D"])), ["ORVANE.CFG"])
        self.assertNotIn("ORVANE.TMP", os.listdir(self.folders["C"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="ORVANE.COM")
    parser.add_argument("--tools", required=True, help="the folder of HATCH.COM and PROBE.COM")
    options, rest = parser.parse_known_args()
    UnattendedFaults.program = options.program
    UnattendedFaults.tools = options.tools
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
