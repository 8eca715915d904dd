// The memory of a 32-bit system with memory to spare (POSIX, Windows, OS/2), handed over
// in its system facts: static storage, the program's own for the whole run, child
// programs or not, of which only the pages a run touches cost memory.
#pragma once

#include <stdint.h>

#include "platform/common/name_keeper.h"
#include "platform/system_facts.h"

// Each binding keeps one at namespace scope, where it lies in zero-filled storage (a
// static of an inline function would be a shared definition, which mingw puts in the
// program file's data).
struct SpareMemory {
    // The scratch area, 4 MiB: the three blocks and the skip names of a section of
    // 100,000 SKIP lines of ordinary names fit, kept as name_keeper.h keeps them. Reads
    // of 64 KiB take a configuration of tens of thousands of lines in a few calls.
    uint8_t scratch[4 * 1024 * 1024];
    // The index memory, 4 Mi words (16 MiB), and so the skip index's ceiling: a section
    // of up to 1,048,576 SKIP names of any length, two words a name for its place and two
    // for the free slots beside it.
    static constexpr uint32_t kIndexWordCount = 4u * 1024 * 1024;
    uint32_t indexWords[kIndexWordCount];

    void GiveTo(SystemFacts& facts) {
        facts.ScratchArea = scratch;
        facts.ScratchSize = sizeof scratch;
        facts.Names = &kSpareNameKeeping;
        facts.ReadBlockSize = 64 * 1024;
        facts.IndexWords = indexWords;
        facts.IndexWordCount = kIndexWordCount;
    }
};
