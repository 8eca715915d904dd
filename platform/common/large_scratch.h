// The scratch area of a 32-bit system with memory to spare (POSIX, Windows, OS/2): 4 MiB
// of static storage, the program's own for the whole run, child programs or not, and
// only the pages the run touches cost memory. The three blocks and the skip names of a
// section of 100,000 SKIP lines of ordinary names fit. Reads of 64 KiB take a
// configuration of tens of thousands of lines in a few calls.
#pragma once

#include <stdint.h>

#include "platform/system_facts.h"

// Each binding keeps one at namespace scope, where it lies in zero-filled storage (a
// static of an inline function would be a shared definition, which mingw puts in the
// program file's data: 4 MiB of it).
struct LargeScratchArea {
    uint8_t bytes[4 * 1024 * 1024];

    void GiveTo(SystemFacts& facts) {
        facts.ScratchArea = bytes;
        facts.ScratchSize = sizeof bytes;
        facts.ReadBlockSize = 64 * 1024;
    }
};
