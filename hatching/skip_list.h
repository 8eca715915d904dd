// The lookup of a directory entry among the SKIP lines of the section in hand.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "state/run_state.h"

// The names of the section's SKIP lines as far as they have been read, held in the
// scratch area where the system keeps names there (SystemFacts::Names). The pass notes
// each whole SKIP line it reads in a due section, so that a scan reads only the lines
// after its own; the scan's index then takes them over, and adds the rest. Each section
// starts with a fresh one.
struct SectionNames {
    NameTable table;     // started at the first name
    uint32_t count = 0;  // SKIP lines noted
    // Whether the table holds every name noted, and they are still what the pass noted:
    // an index that has taken them over leaves them to no later scan.
    bool held = true;
    // Where the pass goes on after the scan's DIRECTORY line, at the section's end line,
    // when the scan read every line in between for its index and the pass would only
    // keep each of them as it is; else 0. Within the first 4 GiB.
    uint32_t keptUpTo = 0;
};

// A whole SKIP line of the section in hand: its name goes with the others.
void NoteSkipLine(RunState& run, SectionNames& names, const Text& line);

// The skip names of the current section, read from the configuration for a whole
// directory scan: the configuration is read once or twice per scan, never once per
// entry. Start each scan with a fresh one and end it with EndSkipIndex; what it reads, it
// sets as it reads it.
//
// Names: the names themselves, where the system keeps names and they and their table
// fit the scratch area. Places: otherwise, for each name its hash and where its SKIP
// line begins in the configuration, in the binding's index memory, 16 bytes a name
// whatever its length; an entry whose hash is found is checked against that line, read
// again. Past what index memory holds (the system's ceiling) the section has TooMany.
struct SkipIndex {
    explicit SkipIndex(SectionNames& sectionNames) : names(sectionNames) {}

    enum class Form : uint8_t { Unread, Names, Places, TooMany };
    Form form = Form::Unread;
    // The section's names: what the pass noted above the scan, to which the index adds
    // the names after it while the configuration is still the file the pass reads;
    // otherwise all of them, read from the section's start. A Names index holds them in
    // their table.
    SectionNames& names;
    // Places: slot count less 1, the slot count a power of two at least twice the names.
    // A slot is two index words: the name's hash, then 1 + where its line begins (0 free).
    uint32_t slotMask;
    // The configuration as it was read, stamped as the configuration guard stamps it
    // (which file, its size, its last write at the system's finest grain), and the
    // program starts so far.
    FileStamp stamp;
    uint32_t programStarts;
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
