#!/usr/bin/env python3
"""The LX writer (scripts/lx_writer.py) on small objects: what it writes for each kind of
relocation, a fixup whose bytes cross a page, zero-filled storage, and what it refuses.
The files are read back with scripts/lx_format.py.
"""

import struct
import unittest
from collections import Counter

import ld_reference
import lx_fixtures
from lx_fixtures import lx_format, lx_writer

KINDS = """
    .text
    .globl start
start:
    call DosWrite
    movl $message, %eax
    call local
    jmp *table(,%eax,4)
local:
    ret
    .section .rodata
table:
    .long local
message:
    .ascii "hello"
    .data
    .long DosExit
    .long DosExit+8
    .long start - .
"""


def value_at(module, fixup):
    """The four bytes a fixup's source holds in the file, read across a page's end."""
    number = next(n for n, o in enumerate(module.objects, 1) if o[3] <= fixup.page < o[3] + o[4])
    _, base, _, first, _ = module.objects[number - 1]
    at = (fixup.page - first) * lx_format.PAGE_SIZE + fixup.offset
    memory = module.object_memory(number)
    return struct.unpack_from("<I", memory, at)[0], base + at


class WriterTest(unittest.TestCase):
    def test_each_relocation_kind_gets_its_fixup_and_its_value_at_the_objects_addresses(self):
        module = lx_format.Module(lx_fixtures.lx_program(KINDS))
        kinds = Counter((lx_format.SOURCE_NAMES[f.source], f.target[0]) for f in module.fixups)
        # The call to a function of the same object needs none; the rest one each.
        self.assertEqual({("32-bit self-relative", "import"): 1, ("32-bit offset", "internal"): 3,
                          ("32-bit offset", "import"): 2, ("32-bit self-relative", "internal"): 1}, kinds)
        imports = sorted(f.target[2:] for f in module.fixups if f.target[0] == "import")
        self.assertEqual([(234, 0), (234, 8), (282, 0)], imports)
        bases = {number: o[1] for number, o in enumerate(module.objects, 1)}
        for fixup in module.fixups:
            held, source = value_at(module, fixup)
            if fixup.target[0] == "import":
                self.assertEqual(0, held)
                continue
            target = bases[fixup.target[1]] + fixup.target[2]
            wanted = target - (source + 4) if fixup.source == lx_format.SOURCE_SELF_RELATIVE_32 else target
            self.assertEqual(wanted & 0xFFFFFFFF, held, "the bytes hold what the fixup gives at the objects' addresses")
        self.assertEqual(["DOSCALLS"], module.imports)

    def test_gnu_ld_links_what_the_fixups_give_with_the_objects_moved(self):
        # ld, not the writer, reads the relocations here: each kind, a reference between
        # objects and one whose bytes cross a page.
        for name, source in (("kinds", KINDS), ("page-crossing", lx_fixtures.HELLO)):
            with self.subTest(name):
                self.assertEqual([], ld_reference.differences(lx_fixtures.relocatable(source), lx_fixtures.CALLS,
                                                              "start", 8192))

    def test_fixup_across_a_page_boundary_stands_in_both_pages(self):
        module = lx_format.Module(lx_fixtures.lx_program(lx_fixtures.HELLO))
        pointer = [f for f in module.fixups if f.offset in (4094, -2)]
        self.assertEqual(2, len(pointer))
        first, second = sorted(pointer, key=lambda f: f.page)
        self.assertEqual((first.page + 1, 4094, -2), (second.page, first.offset, second.offset))
        self.assertEqual(first.target, second.target)

    def test_zero_filled_storage_takes_no_room_in_the_file(self):
        source = """
            .text
            .globl start
        start:
            ret
            .data
            .space 8192
            .byte 1
            .bss
            .space 3 * 4096 + 5
        """
        data = lx_fixtures.lx_program(source)
        module = lx_format.Module(data)
        size, _, flags, first, count = module.objects[1]
        self.assertEqual(flags & lx_format.OBJECT_WRITABLE, lx_format.OBJECT_WRITABLE)
        self.assertTrue(flags & lx_format.OBJECT_ZERO_FILLED_PAGES, "the object says it has zero-filled pages")
        self.assertFalse(module.objects[0][2] & lx_format.OBJECT_ZERO_FILLED_PAGES, "the code has none")
        self.assertEqual(8193 + 3 * 4096 + 5, size)
        self.assertEqual(3, count, "the pages of the initialised data, none for the storage")
        pages = module.pages[first - 1:first - 1 + count]
        self.assertEqual([lx_format.PAGE_ZERO_FILLED, lx_format.PAGE_ZERO_FILLED, lx_format.PAGE_LEGAL],
                         [kind for _, _, kind in pages])
        self.assertEqual(1, pages[2][1], "a page's trailing zeros are left out")
        self.assertLess(len(data), 2048)
        stack = module.objects[module.header["esp_object"] - 1]
        self.assertEqual((8192, 0), (stack[0], stack[4]), "the stack has its size and no pages")

    def test_refused_with_the_symbol_or_section_named(self):
        cases = [
            ("    call NoSuchCall\n", "undefined symbol NoSuchCall"),
            ("    .data\n    .word start\n", "R_386_16"),
            ('    .section .init_array, "aw"\n    .long start\n', "static constructor"),
            ('    .section .eh_frame, "a"\n    .long 0\n', "unwind tables"),
            ('    .section .tdata, "awT"\n    .long 1\n', "thread-local storage"),
        ]
        for body, refusal in cases:
            with self.subTest(refusal=refusal):
                source = "    .text\n    .globl start\nstart:\n    ret\n" + body
                with self.assertRaisesRegex(lx_writer.WriterError, refusal):
                    lx_fixtures.lx_program(source)
        with self.assertRaisesRegex(lx_writer.WriterError, "entry elsewhere"):
            lx_fixtures.lx_program("    .text\nstart:\n    ret\n", entry="elsewhere")


if __name__ == "__main__":
    unittest.main()
