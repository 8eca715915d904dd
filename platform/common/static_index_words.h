// Index memory for the systems whose programs have memory to spare (POSIX, Windows,
// OS/2): static storage of the ceiling's size in the binding, of which a run's pages
// cost memory only once the skip index of a section touches them.
#pragma once

#include <stdint.h>

struct StaticIndexWords {
    // 4 Mi words (16 MiB): the skip index of a section of up to 1,048,576 SKIP names of
    // any length, two words a name for its place and two for the free slots beside it.
    static constexpr uint32_t kCount = 4u * 1024 * 1024;
    uint32_t words[kCount];

    bool Hold(uint32_t count) {
        if (count > kCount) return false;
        for (uint32_t n = 0; n < count; ++n) words[n] = 0;
        return true;
    }
};
