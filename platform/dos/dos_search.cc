// The DOS binding's directory search: find-first (4Eh) and find-next (4Fh), each search
// in a block of its own made the disk transfer area (1Ah) before every call, since DOS
// keeps a search's state in that block and nowhere else.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/error_codes.h"

namespace dos {

namespace {

// What 4Eh and 4Fh fill in, at the offsets DOS gives them.
struct SearchBlock {
    uint8_t reserved[21];
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
} __attribute__((packed));
static_assert(sizeof(SearchBlock) == 43, "the layout DOS fills in");

// The shared layer holds two searches at a time; a few more cost little.
constexpr int kSearchBlocks = 4;
SearchBlock blocks[kSearchBlocks];
bool inUse[kSearchBlocks];

// Every entry but the volume label: the shared layer applies the logic's own mask.
constexpr uint16_t kEveryEntryButLabel = 0x37;

void MakeTransferArea(SearchBlock& block) {
    DosRegisters registers;
    registers.ax = 0x1A00;
    registers.dx = OffsetOf(&block);
    CallDos(registers);
}

bool IsDotEntry(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// DOS lists a directory's own entries "." and ".."; they are never passed on. True when
// the block held an entry to pass on.
bool Deliver(const SearchBlock& block, RawEntry& entry) {
    if (IsDotEntry(block.name)) return false;
    int length = 0;
    while (length < static_cast<int>(sizeof block.name) && block.name[length] != 0) ++length;
    Assign(entry.Name, block.name, length);
    entry.Size = block.size;
    entry.PackedTime = (static_cast<uint32_t>(block.date) << 16) | block.time;
    entry.Attributes = block.attributes;
    return true;
}

int32_t SearchStep(int slot, RawEntry& entry) {
    for (;;) {
        MakeTransferArea(blocks[slot]);
        DosRegisters registers;
        registers.ax = 0x4F00;
        int32_t result = DosResult(registers);
        if (result != kNoError) return result;
        if (Deliver(blocks[slot], entry)) return kNoError;
    }
}

}  // namespace

int32_t DosBinding::FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) {
    if (!FitsDosName(pattern)) return kPathNotFound;
    int slot = 0;
    while (slot < kSearchBlocks && inUse[slot]) ++slot;
    if (slot == kSearchBlocks) return kTooManyOpenFiles;
    MakeTransferArea(blocks[slot]);
    DosRegisters registers;
    registers.ax = 0x4E00;
    registers.cx = kEveryEntryButLabel;
    registers.dx = OffsetOf(pattern);
    int32_t result = DosResult(registers);
    if (result != kNoError) return result;
    inUse[slot] = true;
    search.value = slot;
    search.open = true;
    if (!Deliver(blocks[slot], entry)) result = SearchStep(slot, entry);
    if (result != kNoError) FindClose(search);
    return result;
}

int32_t DosBinding::FindNext(SearchHandle& search, RawEntry& entry) {
    if (!search.open) return kNoMoreEntries;
    return SearchStep(static_cast<int>(search.value), entry);
}

// DOS holds nothing for a search beyond its block.
void DosBinding::FindClose(SearchHandle& search) {
    if (search.open) inUse[search.value] = false;
    search.value = 0;
    search.open = false;
}

}  // namespace dos
