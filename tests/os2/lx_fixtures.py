"""Small LX programs for the tests of the writer and the loader: i386 assembly made into a
relocatable object with GNU as and ld -r (binutils), then written by the writer.
"""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import lx_format  # noqa: E402
import lx_writer  # noqa: E402

CALLS = lx_format.doscalls_ordinals(os.path.join(ROOT, "platform", "os2", "doscalls_ordinals.h"))

# A program that writes its message through a pointer whose four bytes cross from one
# page of its data into the next, and ends with the exit code 7.
HELLO = """
    .text
    .globl start
start:
    pushl $written
    pushl $6
    pushl pointer
    pushl $1
    call DosWrite
    addl $16, %esp
    pushl $7
    pushl $1
    call *exit_call
    .section .rodata
message:
    .ascii "hello\\n"
    .data
exit_call:
    .long DosExit
    .space 4096 - 2 - 4
pointer:
    .long message
    .bss
written:
    .space 4
"""


def relocatable(source):
    """The bytes of `ld -r` of the assembled source."""
    with tempfile.TemporaryDirectory(prefix="orvane-lx-") as work:
        with open(os.path.join(work, "a.s"), "w") as f:
            f.write(source)
        subprocess.run(["as", "--32", "-o", "a.o", "a.s"], cwd=work, check=True)
        subprocess.run(["ld", "-r", "-m", "elf_i386", "-o", "r.o", "a.o"], cwd=work, check=True)
        with open(os.path.join(work, "r.o"), "rb") as f:
            return f.read()


def lx_program(source, calls=None, entry="start", stack=8192):
    """The LX file's bytes of the assembled source."""
    data, _ = lx_writer.write(relocatable(source), CALLS if calls is None else calls, "TEST", entry, stack)
    return data
