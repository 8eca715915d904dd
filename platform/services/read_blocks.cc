// The binding's scratch area: blocks for the text files at its front (two to read, one
// for the work file), the rest for the logic.

#include "platform/services/platform_services.h"

// A block no larger than the line buffer would save no system call.
void PlatformServices::TakeReadBlocks() {
    const SystemFacts& facts = binding_.Facts();
    uint8_t* area = facts.ScratchArea;
    uint32_t size = area == nullptr ? 0 : facts.ScratchSize;
    uint32_t block = facts.ReadBlockSize;
    uint32_t most = size / 2 / kBlocks;
    if (block > most) block = most;
    if (block > static_cast<uint32_t>(kTextFileBufferSize)) {
        for (uint8_t*& readBlock : readBlocks_) {
            readBlock = area;
            area += block;
            size -= block;
        }
        readBlockSize_ = block;
    }
    scratch_ = area;
    scratchSize_ = size;
}

uint8_t* PlatformServices::ScratchArea(uint32_t& size) {
    size = scratchSize_;
    return scratch_;
}

// A file that finds every block lent reads through its line buffer.
void PlatformServices::LendReadBlock(TextFile& file) {
    ReturnReadBlock(file);
    for (int i = 0; i < kReadBlocks; ++i) {
        if (readBlocks_[i] == nullptr || readBlockOwners_[i] != nullptr) continue;
        readBlockOwners_[i] = &file;
        file.buffer = readBlocks_[i];
        file.capacity = readBlockSize_;
        return;
    }
}

void PlatformServices::WriteInBlock(TextFile& file) {
    if (file.state != FileState::Writing || file.device || file.count != 0) return;
    if (readBlocks_[kReadBlocks] == nullptr || readBlockOwners_[kReadBlocks] != nullptr) return;
    readBlockOwners_[kReadBlocks] = &file;
    file.buffer = readBlocks_[kReadBlocks];
    file.capacity = readBlockSize_;
}

void PlatformServices::ReturnReadBlock(TextFile& file) {
    for (TextFile*& owner : readBlockOwners_) {
        if (owner == &file) owner = nullptr;
    }
    file.buffer = file.lineBuffer;
    file.capacity = kTextFileBufferSize;
}
