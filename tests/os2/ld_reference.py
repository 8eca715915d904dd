"""GNU ld as a reference for the LX writer's fixups: the same relocatable object that the
writer wrote as an LX program, linked by ld with every section where the writer put it
but each object moved elsewhere (every object by a different distance, so that a
reference from one object to another changes too) and each DOSCALLS call at an address
of its own. Where the LX's pages, with its fixups applied for those addresses, differ
from ld's bytes, the writer has read a relocation wrongly or left a fixup out.

Usage: ld_reference.py --calls LIST [--calls LIST...] [--entry SYMBOL] OBJECT...
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import elf_relocatable as elf  # noqa: E402
import lx_format  # noqa: E402
import lx_writer  # noqa: E402

MOVE = 0x4000000  # object n lies n times this far from where it wants to
IMPORTS_AT = 0xF0000000  # a call of ordinal k at IMPORTS_AT + 16 * k
SHF_MERGE, SHF_STRINGS = 0x10, 0x20


def unmerged(relocatable):
    """The relocatable object with no section marked for merging: ld would merge the
    strings of such sections, which the writer keeps as they are, and move them."""
    data = bytearray(relocatable)
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum = struct.unpack_from("<HH", data, 46)
    for i in range(shnum):
        at = shoff + i * shentsize + 8
        flags, = struct.unpack_from("<I", data, at)
        struct.pack_into("<I", data, at, flags & ~(SHF_MERGE | SHF_STRINGS))
    return bytes(data)


def linked_sections(path):
    """{name: (address, bytes)} of the allocated sections of ld's linked ELF file."""
    with open(path, "rb") as f:
        data = f.read()
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 46)
    headers = [struct.unpack_from("<IIIIIIIIII", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx]
    strings = data[names[4]:names[4] + names[5]]
    found = {}
    for name, kind, flags, address, offset, size, _, _, _, _ in headers:
        if flags & elf.SHF_ALLOC and kind == elf.SHT_PROGBITS:
            found[strings[name:strings.index(b"\0", name)].decode("latin-1")] = (address, data[offset:offset + size])
    return found


def applied(module, bases):
    """Each object's bytes with the LX's fixups applied, the objects at `bases`."""
    memory = {n: module.object_memory(n) for n in range(1, len(module.objects) + 1)}
    for fixup in module.fixups:
        number = next(n for n, o in enumerate(module.objects, 1) if o[3] <= fixup.page < o[3] + o[4])
        at = (fixup.page - module.objects[number - 1][3]) * lx_format.PAGE_SIZE + fixup.offset
        if fixup.target[0] == "internal":
            target = bases[fixup.target[1]] + fixup.target[2]
        else:
            target = IMPORTS_AT + 16 * fixup.target[2] + fixup.target[3]
        value = target - (bases[number] + at + 4) if fixup.source == lx_format.SOURCE_SELF_RELATIVE_32 else target
        page_start = (fixup.page - module.objects[number - 1][3]) * lx_format.PAGE_SIZE
        for byte in range(4):  # only the bytes in this fixup's page: the next page has its own
            if page_start <= at + byte < page_start + lx_format.PAGE_SIZE:
                memory[number][at + byte] = (value >> (8 * byte)) & 0xFF
    return memory


def differences(relocatable, calls, entry, stack):
    """Where the writer's LX program, laid out and fixed up as a loader would, differs
    from GNU ld's link of the same relocatable object (its bytes) at the same moved
    addresses; [] when nowhere."""
    lx_bytes, _ = lx_writer.write(relocatable, calls, "TEST", entry, stack)
    module = lx_format.Module(lx_bytes)
    sections, _ = elf.read(relocatable)
    layout = lx_writer.Layout(sections, stack)
    bases = {n: o[2] + n * MOVE for n, o in enumerate(layout.objects, 1)}
    placed = {sections[index].name: (number, offset) for index, (number, offset) in layout.place.items()}
    script = ["SECTIONS {"]
    for name, (number, offset) in placed.items():
        script.append(f"  {name} 0x{bases[number] + offset:x} : {{ *({name}) }}")
    script.append("}")
    with tempfile.TemporaryDirectory(prefix="orvane-ld-reference-") as work:
        with open(os.path.join(work, "r.o"), "wb") as f:
            f.write(unmerged(relocatable))
        with open(os.path.join(work, "placed.ld"), "w") as f:
            f.write("\n".join(script) + "\n")
        command = ["ld", "-m", "elf_i386", "-T", "placed.ld", "--orphan-handling=discard", "--build-id=none",
                   "-e", entry, "-o", "linked", "r.o"]
        command += [f"--defsym={name}=0x{IMPORTS_AT + 16 * ordinal:x}" for name, ordinal in calls.items()]
        subprocess.run(command, cwd=work, check=True, capture_output=True)
        linked = linked_sections(os.path.join(work, "linked"))
    memory = applied(module, bases)
    found = []
    for name, (number, offset) in sorted(placed.items()):
        if name not in linked:
            continue  # zero-filled storage: no bytes to compare
        address, expected = linked[name]
        got = bytes(memory[number][offset:offset + len(expected)])
        if address != bases[number] + offset:
            found.append(f"section {name}: ld placed it at {address:#x}, not {bases[number] + offset:#x}")
        elif got != expected:
            at = next(i for i in range(len(expected)) if got[i] != expected[i])
            found.append(f"section {name}: byte {at} is {got[at]:#04x} in the LX, {expected[at]:#04x} in ld's link")
    return found


def main():
    parser = argparse.ArgumentParser(description="Compares the LX writer's fixups with GNU ld's link.")
    parser.add_argument("--calls", action="append", required=True, help="a list of DOSCALL(...) lines")
    parser.add_argument("--entry", default="Os2Entry")
    parser.add_argument("objects", nargs="+", help="relocatable objects (ld -r) the writer wrote as programs")
    options = parser.parse_args()
    calls = {}
    for path in options.calls:
        calls.update(lx_format.doscalls_ordinals(path))
    failed = False
    for path in options.objects:
        with open(path, "rb") as f:
            found = differences(f.read(), calls, options.entry, 65536)
        for difference in found:
            print(f"FAIL {path}: {difference}")
        failed = failed or bool(found)
        if not found:
            print(f"{path}: the LX's fixups, at other addresses, give what GNU ld's link gives there")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
