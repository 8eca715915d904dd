#!/usr/bin/env python3
"""Writes an OS/2 LX program from the relocatable link of its objects (`ld -r -m
elf_i386`): a DOS stub, the LX header, the objects (code, read-only data, data with its
zero-filled storage, stack), their pages, the fixups of every page and the imports,
each from DOSCALLS by its ordinal.

Usage: lx_writer.py --calls LIST [--calls LIST...] --module NAME --entry SYMBOL
                    --stack BYTES INPUT.o OUTPUT.exe

LIST is a list of DOSCALL(ordinal, result, name, (parameters)) lines (doscalls_ordinals.h):
an undefined symbol of the input must be one of its names. What the writer does not
handle it refuses, naming the symbol or section: any other undefined symbol, a
relocation kind other than R_386_32 and R_386_PC32, a static constructor or destructor,
thread-local storage, unwind tables, any other section the program would need loaded.

Layout: the objects lie at 64 KiB boundaries from 0x10000; every absolute address and
every call or jump between objects has a fixup, so a loader may place them elsewhere;
a jump within one object needs none. The bytes of a fixup hold the value it gives at
the preferred addresses. A page of zeros is a zero-filled page (and its object says it
has such pages); the zero-filled storage (.bss) lies past the data object's pages and
the stack has none, both given as zeros by the loader.
"""

import argparse
import struct
import sys

import elf_relocatable as elf
import lx_format as lx

BASE = 0x10000
OBJECT_ALIGNMENT = 0x10000
LX_AT = 0x80  # the LX header's offset, after the DOS stub
IMPORT_MODULE = b"DOSCALLS"

# The DOS stub: a DOS header of four paragraphs whose program says so and ends with 1.
STUB_MESSAGE = b"This program needs OS/2.\r\n$"
STUB_CODE = bytes([0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21]) + STUB_MESSAGE
# push cs; pop ds; mov dx,000Eh; mov ah,9; int 21h; mov ax,4C01h; int 21h; the message

R_386_32, R_386_PC32 = 1, 2


class WriterError(Exception):
    pass


class Layout:
    """Where each section lies: its object (1-based) and offset within it."""

    def __init__(self, sections, stack_size):
        self.place = {}
        self.objects = []  # [kind, flags, base, size, initialised bytes]
        groups = [("code", lx.OBJECT_READABLE | lx.OBJECT_EXECUTABLE), ("read-only data", lx.OBJECT_READABLE),
                  ("data", lx.OBJECT_READABLE | lx.OBJECT_WRITABLE)]
        kinds = {kind: [] for kind, _ in groups}
        zero_filled = []
        for section in sorted(sections.values(), key=lambda s: s.index):
            kind = section_kind(section)
            if kind == "zero-filled":
                zero_filled.append(section)
            elif kind is not None:
                kinds[kind].append(section)
        base = BASE
        for kind, flags in groups:
            members = kinds[kind] + (zero_filled if kind == "data" else [])
            if not members:
                continue
            number = len(self.objects) + 1
            image = bytearray()
            size = 0
            for section in members:
                size = -(-size // section.align) * section.align
                self.place[section.index] = (number, size)
                if section.data is not None:
                    image[len(image):] = bytes(size - len(image)) + section.data
                size += section.size
            self.objects.append([kind, flags | lx.OBJECT_BIG, base, size, image])
            base += -(-max(size, 1) // OBJECT_ALIGNMENT) * OBJECT_ALIGNMENT
        self.objects.append(["stack", lx.OBJECT_READABLE | lx.OBJECT_WRITABLE | lx.OBJECT_BIG, base, stack_size,
                             bytearray()])
        self.stack_object = len(self.objects)

    def address(self, number, offset):
        return self.objects[number - 1][2] + offset


def section_kind(section):
    """Which object a section goes to, None when the program does not need it loaded;
    raises for one the writer cannot place."""
    name = section.name
    if not section.flags & elf.SHF_ALLOC or section.kind in (elf.SHT_NOTE, elf.SHT_GROUP):
        return None  # symbols, relocations, comments and notes to tools
    if section.size == 0:
        return None
    if section.kind in (elf.SHT_INIT_ARRAY, elf.SHT_PREINIT_ARRAY) or name.startswith((".ctors", ".init")):
        raise WriterError(f"section {name}: a static constructor, which no start-up code here runs")
    if section.kind == elf.SHT_FINI_ARRAY or name.startswith((".dtors", ".fini")):
        raise WriterError(f"section {name}: a static destructor, which no start-up code here runs")
    if section.flags & elf.SHF_TLS:
        raise WriterError(f"section {name}: thread-local storage, which an OS/2 program does not have")
    if name.startswith(".eh_frame"):
        raise WriterError(f"section {name}: unwind tables (compile with -fno-asynchronous-unwind-tables)")
    if section.kind == elf.SHT_NOBITS and section.flags & elf.SHF_WRITE:
        return "zero-filled"
    if section.kind != elf.SHT_PROGBITS:
        raise WriterError(f"section {name}: initialised data of a kind the writer cannot place")
    if section.flags & elf.SHF_EXECINSTR:
        return "code"
    return "data" if section.flags & elf.SHF_WRITE else "read-only data"


class Fixups:
    """The fixups of the program, by object: (offset in the object, record fields)."""

    def __init__(self, layout, sections, calls):
        self.layout = layout
        self.sections = sections
        self.by_object = {}
        for section in sections.values():
            if section.index not in layout.place:
                continue
            for offset, kind, symbol in section.relocations:
                self.add(section, offset, kind, symbol, calls)

    def add(self, section, offset, kind, symbol, calls):
        number, start = self.layout.place[section.index]
        at = start + offset
        image = self.layout.objects[number - 1][4]
        what = symbol.name
        if not what and symbol.section in self.sections:
            what = f"section {self.sections[symbol.section].name}"
        if kind not in (R_386_32, R_386_PC32):
            raise WriterError(f"section {section.name}: relocation {elf.RELOCATION_NAMES.get(kind, kind)} against "
                              f"{what}, a kind the writer does not write")
        addend, = struct.unpack_from("<i", image, at)
        relative = kind == R_386_PC32
        source = lx.SOURCE_SELF_RELATIVE_32 if relative else lx.SOURCE_OFFSET_32
        if symbol.section == elf.SHN_UNDEF:
            if symbol.name not in calls:
                raise WriterError(f"undefined symbol {symbol.name}: no DOSCALLS function of the list")
            # A self-relative value counts from the end of its four bytes.
            self.record(number, at, source, ("import", 1, calls[symbol.name], addend + 4 if relative else addend))
            struct.pack_into("<I", image, at, 0)
            return
        if symbol.section == elf.SHN_COMMON:
            raise WriterError(f"symbol {symbol.name}: a common symbol (compile with -fno-common)")
        if symbol.section == elf.SHN_ABS:
            if relative:
                raise WriterError(f"section {section.name}: a relative reference to the absolute symbol {what}")
            struct.pack_into("<I", image, at, (symbol.value + addend) & 0xFFFFFFFF)
            return
        if symbol.section not in self.layout.place:
            raise WriterError(f"section {section.name}: a reference to {what}, in a section the program does not hold")
        target_number, target_start = self.layout.place[symbol.section]
        target = target_start + symbol.value + addend + (4 if relative else 0)
        value = self.layout.address(target_number, target)
        if relative:
            value -= self.layout.address(number, at) + 4
        struct.pack_into("<I", image, at, value & 0xFFFFFFFF)
        # Within one object a relative distance stays what it is wherever the object lies.
        if not (relative and target_number == number):
            self.record(number, at, source, ("internal", target_number, target & 0xFFFFFFFF))

    def record(self, number, at, source, target):
        self.by_object.setdefault(number, []).append((at, source, target))


def encode(source, offset, target):
    """One fixup record."""
    if target[0] == "internal":
        _, number, target_offset = target
        return struct.pack("<BBhBI", source, lx.TARGET_INTERNAL | lx.TARGET_OFFSET_32, offset, number, target_offset)
    _, module, ordinal, additive = target
    flags = lx.TARGET_IMPORT_ORDINAL
    record = struct.pack("<BBhBH", source, flags, offset, module, ordinal)
    if additive:
        record = struct.pack("<BBhBHi", source, flags | lx.TARGET_ADDITIVE | lx.TARGET_ADDITIVE_32, offset, module,
                             ordinal, additive)
    return record


def page_records(fixups, page_count):
    """The records of each of an object's pages: a fixup whose bytes cross into the next
    page stands in both, in the second with a negative offset. Imports come first in a
    page, as the format asks, so that a loader that placed the objects where they want
    to lie may skip the rest."""
    pages = [[] for _ in range(page_count)]
    for at, source, target in fixups:
        page, offset = divmod(at, lx.PAGE_SIZE)
        pages[page].append((target[0] != "import", offset, encode(source, offset, target)))
        if offset > lx.PAGE_SIZE - 4:
            pages[page + 1].append((target[0] != "import", offset - lx.PAGE_SIZE,
                                    encode(source, offset - lx.PAGE_SIZE, target)))
    return [b"".join(record for _, _, record in sorted(page)) for page in pages]


def pages_of(image):
    """(bytes in the file, page flags) for each page of an object's initialised bytes:
    a page of zeros is a zero-filled page, the zeros that end any other are left out."""
    pages = []
    for start in range(0, len(image), lx.PAGE_SIZE):
        content = bytes(image[start:start + lx.PAGE_SIZE]).rstrip(b"\0")
        pages.append((content, lx.PAGE_ZERO_FILLED if not content else lx.PAGE_LEGAL))
    return pages


def dos_stub(file_size_of_stub):
    header = bytearray(0x40)
    pages, last = divmod(file_size_of_stub, 512)
    struct.pack_into("<2sHHHHHHHHHHHH", header, 0, b"MZ", last, pages + (1 if last else 0), 0, 4, 0, 0xFFFF, 0,
                     0xB8, 0, 0, 0, 0x40)
    struct.pack_into("<I", header, 0x3C, LX_AT)
    stub = bytes(header) + STUB_CODE
    return stub + bytes(LX_AT - len(stub))


def object_tables(layout, fixups):
    """The object table, each page of the file (its bytes and flags) and the fixup
    records with the fixup page table's offsets into them, page by page."""
    object_table, records, fixup_pages, file_pages = b"", b"", [0], []
    for number, (_, flags, base, size, image) in enumerate(layout.objects, 1):
        pages = pages_of(image)
        if any(page_flags == lx.PAGE_ZERO_FILLED for _, page_flags in pages):
            flags |= lx.OBJECT_ZERO_FILLED_PAGES
        object_table += struct.pack("<IIIIII", size, base, flags, len(file_pages) + 1, len(pages), 0)
        for page, page_fixups in zip(pages, page_records(fixups.by_object.get(number, []), len(pages))):
            file_pages.append(page)
            records += page_fixups
            fixup_pages.append(len(records))
    return object_table, file_pages, records, struct.pack(f"<{len(fixup_pages)}I", *fixup_pages)


def entry_of(layout, symbols, entry):
    """(object, offset) of the entry symbol, which must lie in the code."""
    entries = [s for s in symbols if s.name == entry and s.section not in (elf.SHN_UNDEF, elf.SHN_ABS)]
    number, start = layout.place.get(entries[0].section, (0, 0)) if len(entries) == 1 else (0, 0)
    if number == 0 or layout.objects[number - 1][0] != "code":
        raise WriterError(f"entry {entry}: no defined symbol of that name in the program's code")
    return number, start + entries[0].value


def write(elf_bytes, calls, module_name, entry, stack_size):
    """The LX file's bytes, and a line on what it holds."""
    sections, symbols = elf.read(elf_bytes)
    layout = Layout(sections, stack_size)
    fixups = Fixups(layout, sections, calls)
    eip_object, eip = entry_of(layout, symbols, entry)
    object_table, file_pages, records, fixup_page_table = object_tables(layout, fixups)
    page_table, page_data = b"", b""
    for content, page_flags in file_pages:
        page_table += struct.pack("<IHH", len(page_data) if content else 0, len(content), page_flags)
        page_data += content
    # No resources, exports or procedure names: the resident names hold the module's
    # name, the entry table ends at once, the imports are by ordinal.
    names = bytes([len(module_name)]) + module_name.encode() + struct.pack("<H", 0) + b"\0"
    loader_tables = [("object_table", object_table), ("page_table", page_table), ("resident_names", names),
                     ("entry_table", b"\0")]
    fixup_tables = [("fixup_page_table", fixup_page_table), ("fixup_records", records),
                    ("import_modules", bytes([len(IMPORT_MODULE)]) + IMPORT_MODULE), ("import_procedures", b"\0")]
    offsets, tables, at = {}, b"", lx.HEADER_SIZE
    for name, table in loader_tables + fixup_tables:
        offsets[name] = at + len(tables)
        tables += table
    offsets["resource_table"] = offsets["resident_names"]
    nonresident_at = LX_AT + at + len(tables)
    data_pages = -(-(nonresident_at + len(names)) // 16) * 16
    data_object = next((n for n, o in enumerate(layout.objects, 1) if o[0] == "data"), 0)
    values = dict(offsets, cpu=lx.CPU_386, os=lx.OS_OS2, module_flags=lx.MODULE_WINDOW_COMPATIBLE,
                  page_count=len(file_pages), eip_object=eip_object, eip=eip, esp_object=layout.stack_object,
                  esp=stack_size, page_size=lx.PAGE_SIZE, page_shift=0,
                  loader_section_size=offsets["fixup_page_table"] - offsets["object_table"],
                  fixup_section_size=at + len(tables) - offsets["fixup_page_table"],
                  object_count=len(layout.objects), import_module_count=1, data_pages=data_pages,
                  nonresident_names=nonresident_at, nonresident_size=len(names), auto_data=data_object,
                  stack_size=stack_size)
    header = bytearray(lx.HEADER_SIZE)
    header[0:2] = lx.SIGNATURE
    for name, value in values.items():
        struct.pack_into("<H" if name in lx.SHORT_FIELDS else "<I", header, lx.FIELDS[name], value)
    before_pages = dos_stub(LX_AT) + bytes(header) + tables + names
    return before_pages + bytes(data_pages - len(before_pages)) + page_data, report(layout, fixups)


def report(layout, fixups):
    kinds = {}
    for fixup_list in fixups.by_object.values():
        for _, source, target in fixup_list:
            key = (lx.SOURCE_NAMES[source], target[0])
            kinds[key] = kinds.get(key, 0) + 1
    objects = ", ".join(f"{kind} {size} bytes at {base:#x}" for kind, _, base, size, _ in layout.objects)
    counts = ", ".join(f"{count} {source} {target}" for (source, target), count in sorted(kinds.items()))
    return f"objects: {objects}; fixups: {counts}"


def main():
    parser = argparse.ArgumentParser(description="Writes an OS/2 LX program from a relocatable link.")
    parser.add_argument("--calls", action="append", required=True, help="a list of DOSCALL(...) lines")
    parser.add_argument("--module", required=True, help="the module name (resident name table)")
    parser.add_argument("--entry", required=True, help="the symbol where the program starts")
    parser.add_argument("--stack", type=int, required=True, help="bytes of the stack object")
    parser.add_argument("input")
    parser.add_argument("output")
    options = parser.parse_args()
    calls = {}
    for path in options.calls:
        calls.update(lx.doscalls_ordinals(path))
    try:
        with open(options.input, "rb") as f:
            data, said = write(f.read(), calls, options.module, options.entry, options.stack)
    except (WriterError, elf.ElfError, lx.LxError) as refused:
        print(f"lx_writer: {options.input}: {refused}", file=sys.stderr)
        return 1
    with open(options.output, "wb") as f:
        f.write(data)
    print(f"{options.output}: {len(data)} bytes; {said}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
