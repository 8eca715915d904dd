"""An i386 relocatable ELF file (what `ld -r -m elf_i386` writes), read as far as the LX
writer needs it: its sections with their bytes, its symbols, and the relocations of each
section. Python 3 standard library only.
"""

import struct

SHT_PROGBITS, SHT_SYMTAB, SHT_STRTAB, SHT_RELA, SHT_NOBITS, SHT_REL = 1, 2, 3, 4, 8, 9
SHT_NOTE, SHT_INIT_ARRAY, SHT_FINI_ARRAY, SHT_PREINIT_ARRAY, SHT_GROUP = 7, 14, 15, 16, 17
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR, SHF_TLS = 0x1, 0x2, 0x4, 0x400
SHN_UNDEF, SHN_ABS, SHN_COMMON = 0, 0xFFF1, 0xFFF2
STB_WEAK = 2
STT_SECTION = 3
ET_REL, EM_386 = 1, 3

# The relocation kinds of i386, by number, for the messages that name one.
RELOCATION_NAMES = {0: "R_386_NONE", 1: "R_386_32", 2: "R_386_PC32", 3: "R_386_GOT32", 4: "R_386_PLT32",
                    9: "R_386_GOTOFF", 10: "R_386_GOTPC", 20: "R_386_16", 21: "R_386_PC16", 22: "R_386_8",
                    23: "R_386_PC8", 43: "R_386_GOT32X"}


class ElfError(Exception):
    pass


class Section:
    def __init__(self, index, name, kind, flags, align, data, size):
        self.index = index
        self.name = name
        self.kind = kind
        self.flags = flags
        self.align = max(align, 1)
        self.data = data  # None for zero-filled storage
        self.size = size
        self.relocations = []  # (offset in the section, kind, Symbol)


class Symbol:
    def __init__(self, name, value, section, binding, kind):
        self.name = name
        self.value = value
        self.section = section  # a section index, or SHN_UNDEF, SHN_ABS, SHN_COMMON
        self.binding = binding
        self.kind = kind


def _string(table, offset):
    end = table.index(b"\0", offset)
    return table[offset:end].decode("latin-1")


def read(data):
    """The sections (by index) and symbols of the relocatable file's bytes."""
    if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
        raise ElfError("not a 32-bit little-endian ELF file")
    kind, machine = struct.unpack_from("<HH", data, 16)
    if kind != ET_REL or machine != EM_386:
        raise ElfError("not an i386 relocatable file (ld -r -m elf_i386)")
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 46)
    headers = [struct.unpack_from("<IIIIIIIIII", data, shoff + i * shentsize) for i in range(shnum)]
    names = data[headers[shstrndx][4]:headers[shstrndx][4] + headers[shstrndx][5]]
    sections = {}
    for index, (name, kind, flags, _, offset, size, _, _, align, _) in enumerate(headers):
        content = None if kind == SHT_NOBITS else data[offset:offset + size]
        sections[index] = Section(index, _string(names, name), kind, flags, align, content, size)
        sections[index].link = headers[index][6]
        sections[index].info = headers[index][7]
    symbols = _symbols(sections)
    for section in sections.values():
        if section.kind == SHT_RELA:
            raise ElfError(f"{section.name}: relocations with explicit addends, which i386 files do not have")
        if section.kind != SHT_REL:
            continue
        target = sections[section.info]
        for offset, info in struct.iter_unpack("<II", section.data):
            target.relocations.append((offset, info & 0xFF, symbols[info >> 8]))
    return sections, symbols


def _symbols(sections):
    tables = [s for s in sections.values() if s.kind == SHT_SYMTAB]
    if len(tables) != 1:
        raise ElfError("no symbol table")
    table = tables[0]
    strings = sections[table.link].data
    symbols = []
    for name, value, _, info, _, section in struct.iter_unpack("<IIIBBH", table.data):
        symbols.append(Symbol(_string(strings, name), value, section, info >> 4, info & 0xF))
    return symbols
