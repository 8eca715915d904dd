// The DOS binding's index memory: one block beyond the program's segment, from DOS
// itself (function 48h), as large as the section in hand needs and given back (49h) at
// the end of each scan and before the program ends. It lies just above the program,
// where the hatch program would have loaded: at the ceiling, 64 KiB less for it.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"

extern "C" char __index_paragraphs_most[];  // dos_com.ld: the ceiling, for the build's report too

namespace dos {

namespace {

// At most one segment's worth, so that every word is reached from the block's segment
// with a 16-bit offset.
uint32_t MostIndexWords() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__index_paragraphs_most)) * 4; }

uint16_t indexSegment = 0;  // 0: no block held

// FS, as in FarByte: the compiler keeps DS and ES at the program's segment.
uint32_t FarWord(uint16_t segment, uint16_t offset) {
    uint32_t value;
    asm volatile("movw %1, %%fs\n\tmovl %%fs:(%2), %0" : "=r"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

void SetFarWord(uint16_t segment, uint16_t offset, uint32_t value) {
    asm volatile("movw %0, %%fs\n\tmovl %2, %%fs:(%1)" : : "r"(segment), "b"(offset), "r"(value) : "memory");
}

uint16_t OffsetOfWord(uint32_t n) { return static_cast<uint16_t>(n * 4); }

}  // namespace

bool DosBinding::HoldIndexWords(uint32_t count) {
    ReleaseIndexWords();
    if (count > MostIndexWords()) return false;
    DosRegisters registers;
    registers.ax = 0x4800;
    registers.bx = static_cast<uint16_t>((count * 4 + 15) / 16);
    if (CallDos(registers)) return false;  // 8: DOS has not that much left
    indexSegment = registers.ax;
    for (uint32_t n = 0; n < count; ++n) SetFarWord(indexSegment, OffsetOfWord(n), 0);
    return true;
}

uint32_t DosBinding::IndexWord(uint32_t n) { return FarWord(indexSegment, OffsetOfWord(n)); }

void DosBinding::SetIndexWord(uint32_t n, uint32_t value) { SetFarWord(indexSegment, OffsetOfWord(n), value); }

void DosBinding::ReleaseIndexWords() { ReleaseDosIndexBlock(); }

// 49h takes the block's segment in ES, which the compiler expects to be the program's:
// it is put back at once.
void ReleaseDosIndexBlock() {
    if (indexSegment == 0) return;
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(indexSegment)
                 : "cc", "memory");
    indexSegment = 0;
}

}  // namespace dos
