// The small per-system layer under PlatformServices, and the contract every binding
// keeps. A binding maps each operation onto its system's calls and nothing else:
// buffering, line ends, Ctrl-Z, the pending I/O status, the mask rule of searches, the
// report of a checked failure and the two-step replace are PlatformServices' own,
// written once. tests/conformance/ holds the contract's duties as cases that every
// binding runs on its own system.
//
// Results: every operation that can fail returns 0 on success or an error number of
// error_codes.h; the binding translates its system's errors into those (2 file not
// found, 3 path not found, 4 too many open files, 5 access denied, 17 not the same
// device, 18 no more entries) and passes any other number on unchanged. Names come
// zero-terminated and at most 255 bytes long, as the logic wrote them; a system with
// shorter limits cuts them (DOS: 79 bytes) before its call.
#pragma once

#include <stdint.h>

#include "platform/date_time.h"
#include "platform/error_codes.h"
#include "platform/system_facts.h"
#include "platform/text.h"

using FileHandle = intptr_t;

enum class OpenMode : uint8_t {
    // Existing file, for reading, at its start. Only a plain file opens: a device, a pipe
    // or a directory is refused (kAccessDenied) at once, without waiting for a writer.
    Read,
    // Existing file, for reading and writing, at its start: the shared layer reads its
    // last block and cuts it at a Ctrl-Z, then writes to it with AppendBytes only.
    Append,
    CreateEmpty,  // create, or empty an existing file, for writing
};

enum class SeekFrom : uint8_t { Start, End };

// One directory entry as the system lists it, before the mask rule. The name comes last,
// so that a 16-bit program reaches the other fields with a one-byte offset.
struct RawEntry {
    uint64_t Size = 0;
    uint32_t PackedTime = 0;
    uint8_t Attributes = 0;
    Text Name;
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
    // Set by PlatformServices before FindFirst when the caller reads only each entry's
    // name and the attribute bits the mask rule looks at (hidden, system, volume label,
    // directory): the directory scan. A binding whose system gives size, time and the
    // read-only bit only at extra cost per entry (a stat call on POSIX) may then leave
    // them 0; nothing to do: ignore it and fill every field as always.
    bool namesOnly = false;
};

// How a started child program ended: by itself with an exit code, or otherwise (a
// signal, a trap, a kill) with the system's number for that.
struct ProgramOutcome {
    bool EndedBySignal = false;
    uint32_t Code = 0;  // the exit code (unsigned, as Windows gives an NTSTATUS) or the signal
};

// What tells whether a file changed since a moment: which file a name leads to, its
// size, and its last write at the finest grain the system keeps. A chmod or a new
// owner changes none of it.
struct FileStamp {
    uint64_t Volume = 0;  // Volume and File: the file itself where the system can tell, else 0
    uint64_t File = 0;
    uint64_t Size = 0;
    uint64_t WriteTime = 0;  // in the system's own units
};

// Compared byte by byte (the record has no padding): four 64-bit compares cost a 16-bit
// program far more code.
inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
    static_assert(sizeof(FileStamp) == 4 * sizeof(uint64_t), "a stamp holds its four fields alone");
    const uint8_t* x = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(&b);
    for (unsigned i = 0; i < sizeof(FileStamp); ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

// The date and the time of one moment.
struct ClockReading {
    CalendarDate Date;
    TimeOfDay Time;
};

class SystemBinding {
public:
    // What sets this system apart beyond its calls (system_facts.h), filled once when the
    // binding is made.
    const SystemFacts& Facts() const { return facts_; }

    // ---- Files: PlatformServices' text files, and the copy that ReplaceTarget makes.

    // Opens `name` in one of the modes of OpenMode. Other processes may read and write
    // the file meanwhile where the system lets them share. The handle is the run's
    // alone: a child that RunProgram starts never inherits it, so a hatch program can
    // neither write into the run's files nor hold them open after the run. A missing
    // file gives 2, a missing directory 3, a directory (in any mode) 5, and so does a
    // device or pipe opened to be read; `handle` is then untouched. No open waits, not
    // even for a pipe without a writer. A file this process has open for writing, opened
    // once more to be read, reads as far as WriteBytes has put it out.
    virtual int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) = 0;
    // Creates `name` empty for writing, as OpenFile's CreateEmpty does, for one of the
    // run's own files, which must never lead to another file: a symbolic link in the
    // name's place is removed and the file made there, never through a link. With
    // `rightsOf` (the work file, the copy beside the configuration) whatever lies under
    // the name, a file left over included, is removed first, the file is made anew
    // where no other can be at that moment, and it never has wider access rights than
    // the file `rightsOf` names, not even for an instant. A system without links and
    // access rights has nothing to add to CreateEmpty: the default. Where the binding
    // writes files out again (WriteOutAgain), a file made with `rightsOf` is open to be
    // read as well.
    virtual int32_t CreateOwnFile(const char* name, const char* rightsOf, FileHandle& handle) {
        (void)rightsOf;
        return OpenFile(name, OpenMode::CreateEmpty, handle);
    }
    // Reads up to `count` bytes into `buffer`; `got` says how many. At the end of the
    // file the result is 0 with `got` 0. A read the system reports as interrupted is
    // tried again.
    virtual int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) = 0;
    // Writes the bytes, going on until all are out or the system takes no more. A write
    // that stops part way (a full disk) is 0 with `written` short: the shared layer
    // calls any shortfall status 101. An error number only when nothing was written.
    virtual int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) = 0;
    // The same for a file opened with OpenMode::Append under `name`, except that the bytes
    // land at the file's end as it is at that moment, after whatever another process
    // wrote there meanwhile (a hatch program writing to the log). The name is for a
    // system whose handles do not see other writers (DOS reopens the file by it): every
    // such write says that it appends, so no binding keeps track of which handles do.
    virtual int32_t AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                uint32_t& written) = 0;
    // Moves the file pointer to `offset` from the start or the end; `position` is where
    // it stands then, counted from the start. Used by appending to find the last block.
    virtual int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) = 0;
    // Cuts the file where the pointer stands (appending cuts at a Ctrl-Z).
    virtual int32_t TruncateAtPosition(FileHandle handle) = 0;
    // Puts what was written on disk before the work file or a copy takes the
    // configuration's place. A device (console, pipe) has nothing to put there: 0. A
    // system without such a call gives 0 once its own buffers are written out.
    virtual int32_t SyncToDisk(FileHandle handle) = 0;
    // Releases the handle. A close the system reports as interrupted still counts as
    // closed (0): the shared layer never closes a handle twice.
    virtual int32_t CloseHandle(FileHandle handle) = 0;
    // Erases the closed file `name` (EraseFile, and the clean-up of the replace). A
    // missing file gives 2, a missing directory 3, a directory 5.
    virtual int32_t EraseName(const char* name) = 0;
    // Gives the closed file `from` the name `to`, which must not exist: an existing `to`
    // gives 5 on every system and both files stay as they were, whatever the system
    // would do itself. Two drives or file systems give 17.
    virtual int32_t RenameFile(const char* from, const char* to) = 0;
    // Gives `to` the file `from` in one step, replacing a file of that name, so that at
    // every moment `to` names the old file or the new one (ReplaceTarget). Two drives or
    // file systems give 17; the shared layer then copies beside the target. Called only
    // where the facts say ReplacesInOneStep. The new file keeps the access rights (and,
    // where the process may give it, the owner) of the one it replaces, and the
    // replacement is on disk when the call returns.
    virtual int32_t ReplaceName(const char* from, const char* to) = 0;
    // Gives the closed file `from` the name `to` in one step, over whatever has that name
    // now, for a file of the run's own (orvane.rej): a link there is replaced itself,
    // never where it leads, and the file takes nothing of what stood there (no access
    // rights, owner or attributes: those are the configuration's, ReplaceName's). Two
    // drives or file systems give 17. Called only where the facts say ReplacesInOneStep;
    // elsewhere the shared layer erases `to` and renames: the default is never called.
    virtual int32_t RenameOver(const char* from, const char* to) {
        (void)from, (void)to;
        return kAccessDenied;
    }
    // The stamp of the open file: what another process writes to it, and a file put in
    // place of it under its name, change the stamp a new open of the name gives.
    virtual int32_t StampOf(FileHandle handle, FileStamp& stamp) = 0;
    // Makes sure that the file, open for writing with its pointer at its end, can grow to
    // `length` bytes without meeting a full disk: the disk's blocks are taken, since a
    // length alone may leave a sparse hole that a later write still cannot fill. The
    // pointer stands where it stood afterwards; the file may then be longer than what was
    // written, until TruncateAtPosition cuts it. No room gives 101 (a full disk), or the
    // system's number for a file grown past what the process may write.
    virtual int32_t ReserveRoom(FileHandle handle, uint64_t length) = 0;
    // The read-only attribute of the file `name`; where the system keeps none, whether the
    // file's owner may not write it. The two-step replace must clear it to erase the file
    // it replaces on a system that refuses to erase a read-only file, and sets it again on
    // the new one.
    virtual int32_t ReadOnlyOf(const char* name, bool& readOnly) = 0;
    virtual int32_t SetReadOnly(const char* name, bool readOnly) = 0;
    // Whether `name` still leads to the file open as `handle`, which a child program may
    // have erased or put another file in place of: the same file where the system tells
    // files apart (the name itself, a link there being another file), else a file of that
    // name with the handle's length. False too when the name cannot be looked at.
    virtual bool StillNamed(FileHandle handle, const char* name) = 0;
    // For a file of the run's own that CreateOwnFile made with `rightsOf`, open for writing
    // as `handle`, whose name another program took away or gave to another file: makes
    // `name` anew as CreateOwnFile did (whatever stands there goes, unless it is a
    // folder; never wider rights than the old file has), holding the first `length` bytes
    // the handle reads and the room the old file held past them (ReserveRoom); then the
    // old handle is closed, and `handle` is the new one, its pointer after those bytes.
    // A system where no other program can take the name of a file the run holds open, or
    // whose files go with their names, has nothing to read from: 2, the file the run
    // wrote is not there. The default.
    virtual int32_t WriteOutAgain(FileHandle& handle, const char* name, uint64_t length) {
        (void)handle, (void)name, (void)length;
        return kFileNotFound;
    }
    // Before every child PlatformServices sets each open file aside, and takes it back
    // once the child has ended: a child may erase a file, put another under its name, or
    // write it anew in its place. SetAside notes where the handle's pointer stands and the
    // file's length in `aside`; TakeBack finds the file again under `name`, for reading,
    // or (`writing`) for reading and writing, with its pointer where it stood and the
    // handle's value as it was, and with `sameLength` only at the length noted: else it
    // gives 2 and the handle is closed. Where the facts say SetsFilesAsideForChildren
    // (DOS), SetAside closes the handle as the file is, never cut, and TakeBack opens the
    // name again; elsewhere the file stays open, and only its length is noted and
    // checked: the default. Lengths past 4 GiB are told by their low 32 bits.
    struct AsideFile {
        uint32_t Place;
        uint32_t Length;
    };
    // The stamp's length, so that the handle's pointer stays where it stands.
    virtual int32_t SetAside(FileHandle handle, AsideFile& aside) {
        FileStamp stamp;
        int32_t result = StampOf(handle, stamp);
        aside.Place = 0;
        aside.Length = static_cast<uint32_t>(stamp.Size);
        return result;
    }
    virtual int32_t TakeBack(FileHandle handle, const char* name, bool writing, bool sameLength,
                             const AsideFile& aside) {
        (void)name, (void)writing;
        if (!sameLength) return kNoError;
        FileStamp stamp;
        if (StampOf(handle, stamp) == kNoError && static_cast<uint32_t>(stamp.Size) == aside.Length) return kNoError;
        CloseHandle(handle);
        return kFileNotFound;
    }
    // Standard output, which ConsoleWriteLine and the failure report write with
    // WriteBytes; the shared layer never closes it.
    virtual FileHandle ConsoleHandle() = 0;
    // True for anything but a file on a disk (the console, a pipe, a printer): each
    // line written there is out when WriteLine returns, instead of waiting in the
    // buffer. The console is one, unless its output is sent to a file.
    virtual bool IsDevice(FileHandle handle) = 0;

    // ---- Directory search: SearchFirst and SearchNext of PlatformServices.

    // Starts a search for `pattern`, a path whose last part may hold * and ? ("*.*"
    // matches every name), and gives the first entry. The shared layer applies the
    // mask, so FindFirst gets none and lists every matching entry: plain files,
    // directories, hidden and system entries (a volume label need not come); "." and
    // ".." are never listed. Nothing found gives 2 or 18, a missing directory 3; the
    // entry is then undefined. `search.open` says whether the binding holds something
    // that FindClose must release. Two searches are open at once at most (a presence
    // check inside a directory scan): a fixed pool of two is enough. A name the system
    // cannot give in the logic's code page exactly (Windows: a character the OEM code
    // page lacks) comes with "?" in place of each character it cannot give: the name of
    // no file, which the logic never hatches, nor takes for another file's.
    virtual int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) = 0;
    // The next entry of the same search, by the same rules; 18 when there are no more,
    // also on a search that is not open.
    virtual int32_t FindNext(SearchHandle& search, RawEntry& entry) = 0;
    // Releases what an open search holds and marks it closed; called when the search
    // ends or is abandoned, never twice for the same search.
    virtual void FindClose(SearchHandle& search) = 0;

    // ---- Clock, child program, command line, end of run.

    // The local date and time at the moment of the call: full year, DayOfWeek 0 for
    // Sunday, Second 0-59, Hundredths 0-99. CurrentDate and CurrentTime each take one.
    virtual ClockReading ReadClock() = 0;
    // Called right before and right after every RunProgram. Only DOS does something:
    // it exchanges the 19 interrupt vectors saved at start with the current ones.
    virtual void SwapInterruptVectors() {}
    // Starts `program` with the argument text `tail` and waits for it without a time
    // limit. The name is taken as given: no search path, no extension added, and a
    // command interpreter only where the system needs one to run a batch file. The
    // child shares the console and inherits the environment and the current directory,
    // but none of the files the run opened. 0 when it was started (then `outcome` says how it ended); else the
    // reason it could not be, with `outcome` untouched: a missing program (2, or 3 for a
    // missing directory) is an error of this call, never an outcome of the child.
    virtual int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) = 0;
    // Whether the program name and tail can be handed to the system whole, as this
    // binding would really pass them (through a command interpreter, where it uses one).
    // The hatch command asks before every start: a command that does not fit is never
    // started cut.
    virtual bool CommandFits(const char* program, const char* tail) = 0;
    // Whether the system's calls take `name` as it is written. Windows turns the logic's
    // OEM names into its ANSI code page, which lacks some OEM characters and takes a
    // near one for each: such a name would lead to another file, so every call of that
    // binding refuses it (3), and the logic asks before it hatches a file under a name.
    // The name comes as the logic's text (it may hold a zero byte: then false), since
    // only a binding with something to check turns it into a string. Nothing to do where
    // names reach the system as they are: true.
    virtual bool TakesNameAsWritten(const Text& name) {
        (void)name;
        return true;
    }
    // The n-th argument of the run's command line, counting from 1, split by the
    // system's own rule, cut to 255 bytes; the empty text beyond the last.
    virtual Text ArgumentAt(int n) = 0;
    // The length in bytes of the n-th argument whole, so that the logic can tell a cut
    // one; -1 beyond the last.
    virtual int32_t ArgumentLength(int n) = 0;
    // Ends the process with `exitCode`. The shared layer has closed every file first;
    // DOS puts its interrupt vectors back. After a stop request, a system that tells a
    // stop by a signal ends the process by that signal instead, with its default
    // action, so that the parent sees it stopped (a shell loop stops, a service manager
    // sees the service stopped). Never returns.
    [[noreturn]] virtual void TerminateProcess(int exitCode) = 0;

    // ---- A stop request: the operator or the system asks the run to end soon.

    // Whether a stop was requested since the binding was made: POSIX SIGTERM, SIGHUP and
    // SIGINT; Windows' console control events; DOS Ctrl-C and Ctrl-Break, also one that
    // ended a child program; OS/2's signal exceptions. A request is only noted when it
    // comes: the process goes on, the program running at that moment is waited for as
    // always, and a second request changes nothing. Once true, it stays true.
    virtual bool StopRequested() = 0;

    // ---- One run at a time: the run driver, before it reads the configuration.

    // Takes the lock file `name` (made when missing) for the rest of the process,
    // released by the system however the process ends, and never inherited by a child
    // that outlives the run. A symbolic link in the name's place is removed, never
    // followed, and the lock stays one file that every run opens (never made anew). A
    // lock file the run may not write is opened to be read and locked so, where the
    // system locks such a handle. 0 when taken; kRunInProgress (32) when another
    // process, or another LockRun of this one, holds it; another error when no lock can
    // be had, also when `name` is no plain file (a directory, a device). Up to two locks
    // are held at once. A system that runs one program at a time gives 0 every time and
    // makes no file.
    virtual int32_t LockRun(const char* name) = 0;
    // Whether each lock that LockRun took is still the file under its name: a lock file
    // that another program erased, or put another file in place of, keeps no other run
    // out. False for the first that is not (or cannot be looked at), with its name as
    // LockRun was given it in `lost`; true on a system that takes no lock.
    virtual bool LocksStillHeld(Text& lost) = 0;
    // Whether the two names lead to the same file, however they are written (the lock
    // taken by LockRun included); false when either does not exist.
    virtual bool SameFile(const char* a, const char* b) = 0;
    // Whether the two names are one name once each is written out in full (drive,
    // current folder, "." and "..", and the links of the folders on the way followed),
    // compared as the system compares names, whether or not a file has that name: for
    // a file of the run that does not exist yet.
    virtual bool SameFullName(const char* a, const char* b) = 0;
    // The name a replacement of `name` must take so that `name` still leads to it: where
    // `name` is a symbolic link, the file it leads to; else the name itself, which is
    // all a system without links needs.
    virtual Text LinkTarget(const char* name) { return Text(name); }
    // Index memory: an array of 32-bit words for the skip index of a section whose names
    // the scratch area cannot hold, sized for that section. HoldIndexWords makes `count`
    // words the program's, all 0, in place of any it held before; false when the system
    // has not that many to give, and then none are held. That limit is the ceiling of the
    // skip index, which a node must not reach: state it where the binding sets it. The
    // words stay the program's while a child runs, until ReleaseIndexWords or the end of
    // the process (PlatformServices releases them before it ends the process). Word
    // numbers below the count held are all the logic uses. Nothing to do: the words the
    // system facts hand over, which are the program's for the whole run.
    virtual bool HoldIndexWords(uint32_t count) {
        if (count > facts_.IndexWordCount) return false;
        for (uint32_t n = 0; n < count; ++n) facts_.IndexWords[n] = 0;
        return true;
    }
    virtual uint32_t IndexWord(uint32_t n) { return facts_.IndexWords[n]; }
    virtual void SetIndexWord(uint32_t n, uint32_t value) { facts_.IndexWords[n] = value; }
    virtual void ReleaseIndexWords() {}

    // ---- Windows' console window: the status title there, nothing elsewhere.

    virtual void SetStatusTitle(const Text& title) { (void)title; }

protected:
    explicit SystemBinding(const SystemFacts& facts) : facts_(facts) {}
    ~SystemBinding() = default;

    // ReserveRoom where giving a file a length leaves a sparse hole: the room is written,
    // `block` (its bytes zero) at a time from the end on, and the pointer put back.
    int32_t WriteRoom(FileHandle handle, uint64_t length, const uint8_t* block, uint32_t blockSize) {
        int64_t end = 0;
        int32_t result = SeekFile(handle, 0, SeekFrom::End, end);
        for (uint64_t size = static_cast<uint64_t>(end); result == kNoError && size < length;) {
            uint64_t left = length - size;
            uint32_t count = left < blockSize ? static_cast<uint32_t>(left) : blockSize;
            uint32_t written = 0;
            result = WriteBytes(handle, block, count, written);
            if (result == kNoError && written < count) result = kWriteFault;
            size += written;
        }
        int64_t back = 0;
        int32_t returned = SeekFile(handle, end, SeekFrom::Start, back);
        return result != kNoError ? result : returned;
    }

    SystemFacts facts_;
};
