#!/usr/bin/env python3
"""The parts of the OS/2 linear executable format (LX) that this project's programs use,
as the LX format description lays them out, and a reader of such files for the checks
and the tests: its header, objects, pages, fixups and imports.

Usage: lx_format.py show FILE            what the file holds, in a few lines
       lx_format.py imports FILE LIST    checks that FILE imports from DOSCALLS alone, and
                                         only ordinals that LIST (doscalls_ordinals.h) names
"""

import re
import struct
import sys
from collections import Counter

PAGE_SIZE = 4096
HEADER_SIZE = 0xC4  # the fields to 0xB0, then reserved bytes
SIGNATURE = b"LX"

# Object flags.
OBJECT_READABLE, OBJECT_WRITABLE, OBJECT_EXECUTABLE = 0x0001, 0x0002, 0x0004
OBJECT_ZERO_FILLED_PAGES = 0x0100  # some page of the object's page table is a zero-filled one
OBJECT_BIG = 0x2000  # 32-bit code and data

# Module flags: a window-compatible (console) program whose fixups are all there.
MODULE_WINDOW_COMPATIBLE = 0x0200
MODULE_TYPE_MASK = 0x38000  # 0 for a program

# Object page table flags.
PAGE_LEGAL, PAGE_ITERATED, PAGE_INVALID, PAGE_ZERO_FILLED = 0, 1, 2, 3

# Fixup source types (the low nibble of the first byte) and flags of that byte.
SOURCE_OFFSET_32, SOURCE_SELF_RELATIVE_32 = 0x07, 0x08
SOURCE_TYPE_MASK, SOURCE_ALIAS, SOURCE_LIST = 0x0F, 0x10, 0x20
# Target flags: the target's kind in the low two bits, then how its fields are sized.
TARGET_INTERNAL, TARGET_IMPORT_ORDINAL, TARGET_IMPORT_NAME, TARGET_ENTRY = 0, 1, 2, 3
TARGET_KIND_MASK = 0x03
TARGET_ADDITIVE = 0x04
TARGET_OFFSET_32 = 0x10  # a 32-bit target offset (for an import: a 32-bit ordinal)
TARGET_ADDITIVE_32 = 0x20
TARGET_NUMBER_16 = 0x40  # a 16-bit object number or module ordinal
TARGET_ORDINAL_8 = 0x80

SOURCE_NAMES = {SOURCE_OFFSET_32: "32-bit offset", SOURCE_SELF_RELATIVE_32: "32-bit self-relative"}

# Header fields: name -> offset from the header's start (each a 32-bit word but the few
# 16-bit ones named in SHORT_FIELDS).
FIELDS = {
    "format_level": 0x04, "cpu": 0x08, "os": 0x0A, "module_version": 0x0C, "module_flags": 0x10,
    "page_count": 0x14, "eip_object": 0x18, "eip": 0x1C, "esp_object": 0x20, "esp": 0x24, "page_size": 0x28,
    "page_shift": 0x2C, "fixup_section_size": 0x30, "loader_section_size": 0x38, "object_table": 0x40,
    "object_count": 0x44, "page_table": 0x48, "iterated_pages": 0x4C, "resource_table": 0x50,
    "resource_count": 0x54, "resident_names": 0x58, "entry_table": 0x5C, "directives": 0x60,
    "directive_count": 0x64, "fixup_page_table": 0x68, "fixup_records": 0x6C, "import_modules": 0x70,
    "import_module_count": 0x74, "import_procedures": 0x78, "page_checksums": 0x7C, "data_pages": 0x80,
    "preload_pages": 0x84, "nonresident_names": 0x88, "nonresident_size": 0x8C, "auto_data": 0x94,
    "instance_preload": 0xA0, "instance_demand": 0xA4, "heap_size": 0xA8, "stack_size": 0xAC,
}
SHORT_FIELDS = {"cpu", "os"}
CPU_386, OS_OS2 = 2, 1


class LxError(Exception):
    pass


def doscalls_ordinals(path):
    """{name: ordinal} of a list of DOSCALL(ordinal, result, name, (parameters)) lines,
    comments left out."""
    text = open(path, encoding="latin-1").read()
    text = re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)
    calls = {}
    for ordinal, name in re.findall(r"\bDOSCALL\(\s*(\d+)\s*,[^,]*,\s*(\w+)\s*,", text):
        if name in calls or int(ordinal) in calls.values():
            raise LxError(f"{path}: {name} or its ordinal {ordinal} is named twice")
        calls[name] = int(ordinal)
    return calls


class Fixup:
    def __init__(self, page, source, flags, offset, target):
        self.page = page      # the module's page number, from 1
        self.source = source  # SOURCE_OFFSET_32 or SOURCE_SELF_RELATIVE_32
        self.flags = flags
        self.offset = offset  # within the page; negative for the second part of one that crosses
        self.target = target  # ("internal", object, offset) or ("import", module, ordinal, additive)


class Module:
    """An LX file as read: header fields, objects, pages, fixups and imported modules."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ" or len(data) < 0x40:
            raise LxError("no DOS header")
        self.header_offset, = struct.unpack_from("<I", data, 0x3C)
        at = self.header_offset
        if data[at:at + 2] != SIGNATURE:
            raise LxError("no LX signature")
        self.header = {}
        for name, offset in FIELDS.items():
            form = "<H" if name in SHORT_FIELDS else "<I"
            self.header[name], = struct.unpack_from(form, data, at + offset)
        self.objects = [struct.unpack_from("<IIIII", data, self._at("object_table") + 24 * i)
                        for i in range(self.header["object_count"])]
        self.pages = [struct.unpack_from("<IHH", data, self._at("page_table") + 8 * i)
                      for i in range(self.header["page_count"])]
        self.imports = self._names(self._at("import_modules"), self.header["import_module_count"])
        self.fixups = self._fixups()

    def _at(self, field):
        return self.header_offset + self.header[field]

    def _names(self, at, count):
        names = []
        for _ in range(count):
            length = self.data[at]
            names.append(self.data[at + 1:at + 1 + length].decode("latin-1"))
            at += 1 + length
        return names

    def _fixups(self):
        table = self._at("fixup_page_table")
        bounds = struct.unpack_from(f"<{len(self.pages) + 1}I", self.data, table)
        records = self._at("fixup_records")
        fixups = []
        for page in range(len(self.pages)):
            at, end = records + bounds[page], records + bounds[page + 1]
            while at < end:
                fixup, at = self._record(page + 1, at)
                fixups.append(fixup)
        return fixups

    def _record(self, page, at):
        source, flags = self.data[at], self.data[at + 1]
        if source & (SOURCE_LIST | SOURCE_ALIAS):
            raise LxError(f"page {page}: a fixup record with a source list or an alias, which no program here has")
        offset, = struct.unpack_from("<h", self.data, at + 2)
        at += 4
        number_form = "<H" if flags & TARGET_NUMBER_16 else "<B"
        number, = struct.unpack_from(number_form, self.data, at)
        at += struct.calcsize(number_form)
        kind = flags & TARGET_KIND_MASK
        if kind == TARGET_INTERNAL:
            offset_form = "<I" if flags & TARGET_OFFSET_32 else "<H"
            target_offset, = struct.unpack_from(offset_form, self.data, at)
            at += struct.calcsize(offset_form)
            return Fixup(page, source & SOURCE_TYPE_MASK, flags, offset, ("internal", number, target_offset)), at
        if kind != TARGET_IMPORT_ORDINAL:
            raise LxError(f"page {page}: a fixup of target kind {kind}, which no program here has")
        ordinal_form = "<B" if flags & TARGET_ORDINAL_8 else "<I" if flags & TARGET_OFFSET_32 else "<H"
        ordinal, = struct.unpack_from(ordinal_form, self.data, at)
        at += struct.calcsize(ordinal_form)
        additive = 0
        if flags & TARGET_ADDITIVE:
            additive_form = "<i" if flags & TARGET_ADDITIVE_32 else "<h"
            additive, = struct.unpack_from(additive_form, self.data, at)
            at += struct.calcsize(additive_form)
        return Fixup(page, source & SOURCE_TYPE_MASK, flags, offset, ("import", number, ordinal, additive)), at

    def imported_ordinals(self):
        """{module name: set of ordinals} of every import fixup."""
        found = {}
        for fixup in self.fixups:
            if fixup.target[0] == "import":
                found.setdefault(self.imports[fixup.target[1] - 1], set()).add(fixup.target[2])
        return found

    def fixup_counts(self):
        """(source kind, "internal" or "import") -> count, a fixup that crosses a page
        boundary counted once."""
        return Counter((SOURCE_NAMES.get(f.source, hex(f.source)), f.target[0]) for f in self.fixups if f.offset >= 0)

    def object_memory(self, number):
        """The bytes of an object as a loader lays them out before its fixups."""
        size, _, _, first, count = self.objects[number - 1]
        memory = bytearray(-(-size // PAGE_SIZE) * PAGE_SIZE)
        for index in range(count):
            offset, length, flags = self.pages[first - 1 + index]
            if flags == PAGE_LEGAL:
                start = self.header["data_pages"] + (offset << self.header["page_shift"])
                memory[index * PAGE_SIZE:index * PAGE_SIZE + length] = self.data[start:start + length]
        return memory


def summary(path):
    module = Module(open(path, "rb").read())
    kinds = {OBJECT_EXECUTABLE: "code", 0: "read-only data", OBJECT_WRITABLE: "data"}
    lines = [f"{path}: {len(module.data)} bytes, {len(module.pages)} pages in the file, imports from "
             + ", ".join(module.imports)]
    for number, (size, base, flags, _, count) in enumerate(module.objects, 1):
        kind = "stack" if number == module.header["esp_object"] else kinds[flags & (OBJECT_EXECUTABLE | OBJECT_WRITABLE)]
        lines.append(f"  object {number} ({kind}): {size} bytes at {base:#x}, {count} pages in the file")
    counts = module.fixup_counts()
    lines.append("  fixups: " + ", ".join(f"{count} {source} {target}" for (source, target), count in sorted(counts.items())))
    return "\n".join(lines)


def check_imports(path, list_path):
    """Problems of the file's imports: any module but DOSCALLS, any ordinal the list lacks."""
    module = Module(open(path, "rb").read())
    declared = set(doscalls_ordinals(list_path).values())
    problems = [f"imports from {name}, not DOSCALLS" for name in module.imports if name != "DOSCALLS"]
    for name, ordinals in module.imported_ordinals().items():
        problems += [f"imports ordinal {o} of {name}, which {list_path} does not declare"
                     for o in sorted(ordinals - declared)]
    return problems


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "show":
        print(summary(sys.argv[2]))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "imports":
        problems = check_imports(sys.argv[2], sys.argv[3])
        for problem in problems:
            print(f"{sys.argv[2]}: {problem}")
        if not problems:
            ordinals = Module(open(sys.argv[2], "rb").read()).imported_ordinals().get("DOSCALLS", set())
            print(f"{sys.argv[2]}: imports {len(ordinals)} ordinals of DOSCALLS, all declared")
        return 1 if problems else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
