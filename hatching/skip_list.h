// The lookup of a directory entry among the SKIP lines of the section in hand.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "state/run_state.h"

// The skip names of the current section, read from the configuration for a whole
// directory scan: the configuration is read once or twice per scan, never once per
// entry. Start each scan with a fresh one and end it with EndSkipIndex.
//
// Names: the names themselves, when they and their table fit the platform's scratch
// area. Places: otherwise, for each name its hash and where its SKIP line begins in
// the configuration, in the binding's index memory, 16 bytes a name whatever its
// length; an entry whose hash is found is checked against that line, read again. Past
// what index memory holds (the system's ceiling) the section has TooMany.
struct SkipIndex {
    enum class Form : uint8_t { Unread, Names, Places, TooMany };
    Form form = Form::Unread;
    const uint8_t* names = nullptr;   // Names: each a length byte and its upper-cased bytes
    const uint32_t* slots = nullptr;  // Names: 1 + offset of a name, 0 free
    // Names and Places: slot count less 1, the slot count a power of two at least twice
    // the names; no slots when nothing is skipped. A slot of Places is two index words:
    // the name's hash, then 1 + where its line begins (0 free).
    uint32_t slotMask = 0;
    // The configuration as it was read, stamped as the configuration guard stamps it
    // (which file, its size, its last write at the system's finest grain), and the
    // program starts so far.
    FileStamp stamp;
    uint32_t programStarts = 0;
};

// Readies the index for the next entry of a scan: reads the section's names at the first
// entry, and again when a hatch program has changed the configuration since. False when
// the section names more than the system can index: the scan must stop there. After a
// program start an erased or unreadable configuration ends the run, as it did before it.
bool PrepareSkipIndex(RunState& run, SkipIndex& index);

// False when a SKIP line of the current section names the entry; the index is prepared.
bool SkipListAllows(RunState& run, SkipIndex& index, const Text& name);

// Gives back what the index holds: the configuration it reads, its index memory.
void EndSkipIndex(RunState& run, SkipIndex& index);
