// What tells one system from another beyond its calls, as data: each binding fills one
// record when it is made, and the shared layer reads it wherever a difference shows
// (the banner, letter case, the replace, reads, commands, the report of a checked
// failure).
#pragma once

#include <stdint.h>

#include "platform/text.h"

// The exit code a run ends with when a checked failure stops it.
enum class FailureExit : uint8_t {
    Status,  // the status itself (POSIX, DOS), stopping at 255: only a byte of it gets out
    One,     // 1 whatever the status (Windows, OS/2): the report names the failure
};

// A table of names in memory the logic lends, for the skip index: the names of a
// section's SKIP lines, looked up for every entry of a scan. Two names match when they are
// alike under code page 866's upper case (UpperCp866). What the keeper below keeps of it,
// from its Start on; the logic only holds it.
struct NameTable {
    uint8_t* area;
    uint32_t size;
    uint32_t used;   // bytes the names take, from the front
    uint32_t count;  // names added
    uint32_t* slots;  // once indexed
    uint32_t slotMask;
};

// The code that keeps a name table, where a system has the memory to spare for one (the
// 32-bit systems: platform/common/name_keeper.h). Without it (DOS) the skip index files
// where each SKIP line stands in index memory instead, and the program carries none of
// this code.
struct NameKeeping {
    // An empty table in `size` bytes at `area`.
    void (*Start)(NameTable& table, uint8_t* area, uint32_t size);
    // Adds a name; false when it does not fit, and the table is then not to be indexed.
    bool (*Add)(NameTable& table, const char* name, int length);
    // Makes the table ready for lookups once its names are in; false when it does not fit.
    bool (*Index)(NameTable& table);
    // Whether an indexed table holds the name.
    bool (*Holds)(const NameTable& table, const char* name, int length);
};

// Each default is what a system has that does not differ there: a binding sets the rest.
struct SystemFacts {
    // The system's word in the banner, "Orvane {v4.0.<tag>.Alpha}": Unix, Win, DOS, OS2.
    const char* SystemTag = "";
    // True where the system tells names apart by letter case: names then reach it as
    // written. False where it compares them without regard to it (DOS, Windows, OS/2):
    // the logic then upper-cases names, as the system lists them.
    bool NamesAreCaseSensitive = false;
    // True where ReplaceName puts a file in place of another in one step: POSIX
    // (rename) and Windows (a move that replaces) can. DOS and OS/2 cannot: their
    // rename refuses an existing name, so the shared layer erases the target and
    // renames the new file at once (ReplaceTarget in file_replacement.cc); between the
    // two the new content lies whole under its own name.
    bool ReplacesInOneStep = false;
    // The bytes that the command interpreter which may start the hatch program treats
    // as its own; a path holding one is never put into a command. Empty where programs
    // start without an interpreter.
    const char* InterpreterSpecialBytes = "";
    // True where no file may be open while a child program runs (DOS: writing to, or
    // reading from, a file that another program erased meanwhile can damage the disk's
    // allocation table): the binding closes every file before the child starts, room and
    // all, and opens it again by name after it, at its place (SystemBinding::SetAside).
    bool SetsFilesAsideForChildren = false;
    // The report of a checked failure is the shared layer's; the binding says which exit
    // code ends the run after it, and whether the report names the code location (DOS),
    // with the code segment that goes in front of the offset, known once the program runs.
    FailureExit ExitAfterFailure = FailureExit::Status;
    // What ends a console line: CR LF, the line end of DOS, Windows and OS/2; LF alone
    // where that is the system's own (POSIX), so that a pipe, a file or the journal takes
    // the lines as its own text. hatch.log and the work files keep CR LF everywhere.
    const char* ConsoleLineEnd = "\r\n";
    bool ReportsCodeLocation = false;
    uint16_t CodeSegment = 0;
    // Storage for what fixed-size values cannot hold. PlatformServices takes it once,
    // when it is made: the text files take their three blocks from its front (two to
    // read, one for the work file; together at most half of it), and the directory scan
    // keeps the skip names of the section in hand in the rest, where the system has a
    // keeper for them (Names). It is the program's alone for the whole run and stays so
    // while a child runs (never memory given back to the system before a program
    // start); no alignment is needed. None (size 0), or no keeper, leaves every answer
    // the same, only slower: reads then go through the 128-byte buffer, and the scan
    // keeps where each skip name stands in the configuration in the binding's index
    // memory instead (SystemBinding::HoldIndexWords). POSIX hands 4 MiB of static storage.
    uint8_t* ScratchArea = nullptr;
    uint32_t ScratchSize = 0;
    // The keeper of the skip names held in the scratch area (NameKeeping), or none.
    const NameKeeping* Names = nullptr;
    // Index memory the program holds in its own storage (SystemBinding::HoldIndexWords
    // serves it), and so the skip index's ceiling: none, unless the binding hands words
    // over here or brings its own memory (DOS asks DOS for it).
    uint32_t* IndexWords = nullptr;
    uint32_t IndexWordCount = 0;
    // The most bytes a text file open for reading asks ReadBytes for in one call. Larger
    // blocks mean fewer calls, never other lines: where lines end does not depend on it.
    // A block no larger than the 128-byte buffer, or one the area has no room for, is
    // not taken and files read 128 bytes at a time.
    uint32_t ReadBlockSize = 128;
};

// "Orvane {v4.0.Unix.Alpha}": the program's version with the system's tag.
Text BannerOf(const SystemFacts& facts);
// The exit code of a run that a checked failure with `status` ends.
int FailureExitCode(const SystemFacts& facts, int32_t status);
