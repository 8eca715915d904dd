// An OS/2 LX program read and laid out in this process's memory as OS/2's loader lays
// it out: each object at its address (or elsewhere, when asked or when that is taken),
// its pages read, zero-filled pages and storage given as zeros, every fixup applied, the
// imports bound to the functions the caller names.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

struct LxProgram {
    uint32_t entry = 0;     // where the program starts (EIP)
    uint32_t stackTop = 0;  // the top of its stack object (ESP)
};

// The address of the function of an ordinal of the one module there is; null when there
// is none, which refuses the program.
using ImportResolver = std::function<const void*(uint32_t ordinal)>;

// Loads the LX file, whose imports must all come from `module`; false with what a loader
// refuses in `refusal` (no LX signature, an import from another module, an ordinal
// without a function, a fixup of a kind it does not know, ...). `moveObjects` places
// every object away from its own address, so that every fixup within the program counts.
bool LoadLx(const std::string& path, const std::string& module, const ImportResolver& resolve, bool moveObjects,
            LxProgram& program, std::string& refusal);
