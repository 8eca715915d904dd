// The small per-system layer under PlatformServices. A binding maps each operation onto
// its system's calls and nothing else: buffering, line ends, Ctrl-Z, the pending I/O
// status and the mask rule of searches are PlatformServices' own, written once.
//
// Result convention: every operation that can fail returns 0 on success or an error
// number of error_codes.h; the binding translates its system's errors into those.
#pragma once

#include <stdint.h>

#include "platform/date_time.h"
#include "platform/text.h"

using FileHandle = intptr_t;

enum class OpenMode : uint8_t {
    // Existing file, for reading, at its start. Only a plain file opens: a device, a pipe
    // or a directory is refused (kAccessDenied) at once, without waiting for a writer.
    Read,
    // Existing file, for reading and writing, at its start; every write lands at the
    // file's end as it is at that moment, after whatever another process wrote there.
    Append,
    CreateEmpty,  // create, or empty an existing file, for writing
};

enum class SeekFrom : uint8_t { Start, End };

// One directory entry as the system lists it, before the mask rule.
struct RawEntry {
    Text Name;
    uint64_t Size = 0;
    uint32_t PackedTime = 0;
    uint8_t Attributes = 0;
};

// Attribute bits of a directory entry, the same on every system.
enum : uint16_t {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrVolumeLabel = 8,
    kAttrDirectory = 16,
    kAttrArchive = 32,
};

// Binding-owned state of one open directory search.
struct SearchHandle {
    intptr_t value = 0;
    bool open = false;
};

// How a started child program ended: by itself with an exit code, or otherwise (a
// signal, a trap, a kill) with the system's number for that.
struct ProgramOutcome {
    bool EndedBySignal = false;
    uint32_t Code = 0;  // the exit code (unsigned, as Windows gives an NTSTATUS) or the signal
};

struct ClockReading {
    uint16_t Year, Month, Day, DayOfWeek;
    uint16_t Hour, Minute, Second, Hundredths;
};

class SystemBinding {
public:
    // Files. Names come zero-terminated, as the logic wrote them.
    virtual int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) = 0;
    virtual int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) = 0;
    virtual int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) = 0;
    virtual int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) = 0;
    virtual int32_t TruncateAtPosition(FileHandle handle) = 0;  // the file ends where the pointer stands
    virtual int32_t SyncToDisk(FileHandle handle) = 0;
    virtual int32_t CloseHandle(FileHandle handle) = 0;
    virtual int32_t EraseName(const char* name) = 0;
    virtual int32_t RenameFile(const char* from, const char* to) = 0;  // an existing `to`: kAccessDenied
    // Gives `to` the file `from` in one step, replacing any file of that name; the
    // result is kNotSameDevice when the two names lie on different file systems. The
    // file keeps the access rights (and, where the process may set it, the owner) of the
    // file it replaces, and the replacement is on disk when the call returns.
    virtual int32_t ReplaceName(const char* from, const char* to) = 0;
    virtual FileHandle ConsoleHandle() = 0;  // standard output
    virtual bool IsDevice(FileHandle handle) = 0;

    // Directory search: patterns are a path whose last part may hold * and ?.
    virtual int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) = 0;
    virtual int32_t FindNext(SearchHandle& search, RawEntry& entry) = 0;
    virtual void FindClose(SearchHandle& search) = 0;

    virtual ClockReading ReadClock() = 0;
    virtual void SwapInterruptVectors() {}
    // Starts the program and waits for it. 0 when it was started (then `outcome` says
    // how it ended), else the reason it could not be: a missing program is an error of
    // this call, never an outcome of the child.
    virtual int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) = 0;
    // Whether the program name and tail can be handed to the system whole, as this
    // binding would really pass them (through a command interpreter, where it uses one).
    // A command that does not fit is never started cut.
    virtual bool CommandFits(const char* program, const char* tail) = 0;
    // The bytes that the command interpreter which may start the hatch program treats
    // as its own; a path holding one is never put into a command. Empty where programs
    // start without an interpreter.
    virtual const char* InterpreterSpecialBytes() { return ""; }
    // The n-th argument, counting from 1; empty when there are fewer, and empty for an
    // argument longer than a text can hold, which must never reach the logic cut.
    virtual Text ArgumentAt(int n) = 0;
    [[noreturn]] virtual void TerminateProcess(int exitCode) = 0;

    // One run at a time. Takes the lock file `name` (made when missing) for the rest of
    // the process, released by the system however the process ends. 0 when taken,
    // kRunInProgress when another process holds it, another error when it cannot be
    // made. A system that runs one program at a time gives 0 and makes no file.
    virtual int32_t LockRun(const char* name) = 0;
    // Whether the two names lead to the same file (the lock taken by LockRun included);
    // false when either does not exist.
    virtual bool SameFile(const char* a, const char* b) = 0;
    // The name a replacement of `name` must take so that `name` still leads to it: where
    // `name` is a symbolic link, the file it leads to; else the name itself, which is
    // all a system without links needs.
    virtual Text LinkTarget(const char* name) { return Text(name); }

    // What differs between systems beyond the calls themselves.
    virtual const char* Banner() = 0;
    virtual bool NamesAreCaseSensitive() = 0;  // then names reach the system as written
    // True where ReplaceName puts a file in place of another in one step; where it is
    // false the shared layer erases the target and renames (see file_replacement.cc).
    virtual bool ReplacesInOneStep() = 0;
    virtual void SetStatusTitle(const Text& title) { (void)title; }
    // The report of a checked failure is the shared layer's; the binding gives the exit
    // code to end with, and says whether the report names the code location (DOS) with
    // the code segment that goes in front of the offset.
    virtual int FailureExitCode(int32_t status) = 0;
    virtual bool ReportsCodeLocation() { return false; }
    virtual uint16_t CodeSegment() { return 0; }

protected:
    ~SystemBinding() = default;
};
