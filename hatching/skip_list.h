// The lookup of a directory entry among the SKIP lines of the section in hand.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "run/run_state.h"

// The skip names of the current section, read from the configuration once for a whole
// directory scan, kept in the platform's scratch area. Start each scan with a fresh one.
struct SkipIndex {
    enum class Form : uint8_t { Unread, Indexed, Streaming };
    Form form = Form::Unread;
    const uint8_t* names = nullptr;   // each name a length byte and its upper-cased bytes
    const uint32_t* slots = nullptr;  // open addressing: 1 + offset of a name, 0 free
    uint32_t slotMask = 0;            // slot count less 1; no slots when nothing is skipped
    // The configuration as it was read: its size and time, and the program starts so far.
    uint64_t size = 0;
    uint32_t time = 0;
    uint32_t programStarts = 0;
};

// False when a SKIP line of the current section names the entry. Reads the configuration
// from disk, which holds it as it was when the run began, at the first call of a scan;
// when the section's names do not fit the scratch area, every call of that scan reads
// it anew for the one name, with the same answers. A hatch program may change or erase
// the configuration: after one ran, the next call opens it again, and reads it again if
// its size or time changed. A configuration that cannot be opened ends the run, since
// taking every entry as allowed would hatch them all again.
bool SkipListAllows(RunState& run, SkipIndex& index, const Text& name);

// The same answer from one read of the configuration for this name alone.
bool StreamingSkipListAllows(RunState& run, const Text& name);
