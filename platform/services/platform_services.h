// The one interface through which the logic reaches its system. The text files, the
// pending I/O status and the mask rule of searches are written here once for every
// system; each operation then goes to the SystemBinding of the system in hand.
//
// Failures. File operations report through one pending I/O status: while it is nonzero,
// ReadLine gives the empty text, WriteLine does nothing and AtEndOfFile gives true; the
// opens, CloseFile, EraseFile and RenameFile act anyway and replace it when they fail;
// only TakeIoStatus clears it. The logic uses each operation in one of three ways:
//   tested    - it calls TakeIoStatus right after and acts on the value;
//   unchecked - it leaves a failure pending (the run log's writes);
// Console lines are apart from all this: ConsoleWriteLine neither sets nor heeds it.
//   checked   - the *Checked forms, or CheckIoStatus right after: a nonzero status ends
//               the run with the system's report.
// Searches and program starts never touch the I/O status: they set LastSystemError.
#pragma once

#include <stdint.h>

#include "platform/date_time.h"
#include "platform/error_codes.h"
#include "platform/system_binding.h"
#include "platform/text.h"

constexpr int kTextFileBufferSize = 128;
constexpr uint8_t kCtrlZ = 0x1A;

enum class FileState : uint8_t { Closed, Reading, Writing };

// Lines are cut and written through the 128-byte line buffer; while the file is open for
// reading, `buffer` may be a larger read block lent by PlatformServices instead, so that
// one system call fetches many lines, and so may the work file's, the one file written in
// a block (WriteInBlock). A text file is never copied: `buffer` points into it. The name
// and the line buffer come last, so that the fields used at every byte lie near the start
// of the record, where a 16-bit program reaches them with a one-byte offset.
struct TextFile {
    bool bound = false;
    FileState state = FileState::Closed;
    bool device = false;  // written out at every line end
    // The line ReadLine gave last goes on past its 255 bytes: the rest waits in the file
    // for CopyLine, or is passed over by the next read.
    bool lineCut = false;
    // The line ReadLine gave last ended in CR LF (a long line's end is known once its rest
    // is taken): copied, it comes back byte for byte.
    bool endedInCrLf = false;
    // Room was taken for the file past what it holds: closing it cuts it to its length.
    bool roomReserved = false;
    FileHandle handle = 0;
    uint8_t* buffer = lineBuffer;
    uint32_t capacity = kTextFileBufferSize;  // bytes `buffer` can hold
    uint32_t count = 0;     // bytes held in the buffer
    uint32_t position = 0;  // next byte to read
    // While reading: where in the file buffer[0] lies. While writing: how many bytes have
    // gone out, so that a file made to be written knows its length once it is closed.
    uint64_t start = 0;
    uint64_t lineStart = 0;  // where the line ReadLine gave last began
    // What SetAside noted of it around a child.
    SystemBinding::AsideFile aside;
    Text name;
    uint8_t lineBuffer[kTextFileBufferSize];

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
};

// The two masks the logic searches with: a named file of any kind, or plain files only.
constexpr uint16_t kMaskEveryEntry = 63;
constexpr uint16_t kMaskPlainFiles = 0;

enum class EntryFields : uint8_t { All, NamesOnly };

class PlatformServices;

// One result of a search and the state of the search that produced it. The search ends
// when it reports a nonzero LastSystemError, when SearchFirst starts another one on the
// same entry, or when the entry goes out of scope.
struct DirEntry {
    uint64_t Size = 0;
    uint32_t PackedTime = 0;
    uint8_t Attributes = 0;

    DirEntry() = default;
    DirEntry(const DirEntry&) = delete;
    DirEntry& operator=(const DirEntry&) = delete;
    ~DirEntry();

private:
    friend class PlatformServices;
    SystemBinding* binding = nullptr;
    SearchHandle search;
    uint16_t mask = 0;

public:
    Text Name;  // last, as in RawEntry
};

class PlatformServices {
public:
    explicit PlatformServices(SystemBinding& binding);

    // Directory search. With EntryFields::NamesOnly the entries' Size and PackedTime, and
    // their read-only bit, may be 0: for a caller that reads names alone.
    void SearchFirst(const Text& pattern, uint16_t mask, DirEntry& entry, EntryFields fields = EntryFields::All);
    void SearchNext(DirEntry& entry);
    int32_t LastSystemError() const { return lastSystemError_; }

    // Clock: two separate readings.
    CalendarDate CurrentDate();
    TimeOfDay CurrentTime();

    // Child program: no search path, no shell; waits until it ends. The interrupt
    // vectors are swapped around it (DOS), and every open file is set aside before it and
    // taken back after it (SystemBinding::SetAside), inside the swap, so that a failing
    // disk still comes back as an error.
    void RunProgram(const Text& program, const Text& tail);
    // How many times RunProgram was called: what the logic read from disk before a child
    // ran may have been changed by it.
    uint32_t ProgramStarts() const { return programStarts_; }
    // How the last program that RunProgram started ended.
    const ProgramOutcome& LastOutcome() const { return lastOutcome_; }
    bool CommandFits(const Text& program, const Text& tail);
    // Whether the system takes the name as written (see SystemBinding::TakesNameAsWritten).
    bool TakesNameAsWritten(const Text& name) { return binding_.TakesNameAsWritten(name); }
    // Whether a stop was requested (see SystemBinding::StopRequested).
    bool StopRequested() { return binding_.StopRequested(); }
    // The bytes a path must not hold to go into a command on this system.
    Text InterpreterSpecialBytes();

    // Text files.
    void BindFile(TextFile& file, const Text& name);
    void OpenForReading(TextFile& file);
    void CreateForWriting(TextFile& file);
    // CreateForWriting of one of the run's own files, which never leads elsewhere (see
    // SystemBinding::CreateOwnFile): the work flag; with `rightsOf`, a file made anew
    // with no wider access rights than that file has (the work file).
    void CreateOwnFile(TextFile& file);
    void CreateOwnFile(TextFile& file, const Text& rightsOf);
    // The file just created collects what is written in a block like a read block, where
    // that block is free, instead of the 128-byte buffer: for a file that nothing reads
    // before it is written out or closed (the work file). A device never does.
    void WriteInBlock(TextFile& file);
    void OpenForAppending(TextFile& file);
    Text ReadLine(TextFile& file);
    bool AtEndOfFile(TextFile& file);
    // AtEndOfFile and ReadLine at one call: false at the end of the text, else the next
    // line in `line`, which a reader of many lines keeps (no copy of a text per line).
    bool NextLine(TextFile& file, Text& line);
    void WriteLine(TextFile& file, const Text& text);
    // WriteLine of the line ReadLine just gave from `from`, with the bytes past its
    // first 255 that ReadLine left in the file: a line that is kept comes back whole.
    void CopyLine(TextFile& from, const Text& line, TextFile& to);
    // Where in the file the line that ReadLine gave last began: the place to read it
    // again from with ReadFrom.
    uint64_t LastLineStart(const TextFile& file) const { return file.lineStart; }
    // The next ReadLine of the file open for reading starts at that place. From then on
    // the file reads through its 128-byte buffer, where a line or two is read, unless
    // `inBlock` keeps the read block it has for the many lines to come. A failure is left
    // in the I/O status.
    void ReadFrom(TextFile& file, uint64_t place, bool inBlock = false);
    // Writes whatever the text of `from` left unread (the bytes from a Ctrl-Z that ends
    // the text on) to `to`, unchanged.
    void CopyRestOfFile(TextFile& from, TextFile& to);
    // Where in the file open for reading the next ReadLine starts.
    uint64_t NextLineStart(const TextFile& file) const { return file.start + file.position; }
    // Writes the first `bytes` of the file `from` reads to `to`, read once more through
    // `from`'s handle in `to`'s buffer; `from` then reads on where it stood. A file that
    // has grown shorter than that meanwhile fails as a short write does (101): the copy
    // cannot be made whole.
    void CopyHead(TextFile& from, uint64_t bytes, TextFile& to);
    void CloseFile(TextFile& file);
    // Writes out what is buffered and makes the system put the file on disk.
    void FlushToDisk(TextFile& file);
    // Writes out what the buffer of a file open for writing holds, so that another
    // program writing to the file next lands after whole lines, and gives back room taken
    // past it (ReserveRoom), so that it can be read by name as it is; nothing is asked of
    // the disk. A failure stays pending, as a WriteLine's does.
    void WriteOut(TextFile& file);
    void EraseFile(TextFile& file);
    void RenameFile(TextFile& file, const Text& newName);
    // Puts the closed file in place of `target`. Where the system replaces in one step,
    // at every moment a file of that name exists whole, old or new; elsewhere the target
    // is erased and the file renamed at once, and in between, or after a failed rename,
    // the new content lies whole under the file's own name or as "orvane.new" beside
    // the target (see file_replacement.cc).
    void ReplaceTarget(TextFile& file, const Text& target);
    // Makes sure that ReplaceTarget can put a file in place of `target`: makes the copy's
    // name beside it and erases it again. A failure is left in the I/O status.
    void ProbeReplace(const Text& target);
    // Erases the closed file that was not put in place, with the room held beside a
    // target for it. A failure is left in the I/O status.
    void Discard(TextFile& file);
    // The name ReplaceTarget gives the copy beside `target` when it needs one.
    Text ReplacementCopyName(const Text& target);
    // `name` in the folder of the file that `target` leads to (after its links): where
    // the copy or a lock of the run lies beside the configuration.
    Text NameBeside(const Text& target, const char* name);
    // The same name in the folder `target` names as written, for a message: cut at 255
    // bytes where it would be longer, as no name of a file can be.
    Text NameBesideAsWritten(const Text& target, const char* name);
    // Takes room for `bytes` in the work file, open for writing, where ReplaceTarget will
    // put it in place of `target`: in the file itself, and, when the two lie in different
    // folders (perhaps on two file systems), also in the copy beside the target, which is
    // made and held open for ReplaceTarget to fill. A failure is left in the I/O status.
    void ReserveRoom(TextFile& file, const Text& target, uint64_t bytes);
    // Puts the closed file in place of the file `name` itself (a link there is replaced,
    // not followed), and gives back the room held beside a target.
    void KeepAs(TextFile& file, const Text& name);
    // After a child program, which may erase or replace any file: whether the open file
    // is still the file under its name, the same file where the system can tell, else a
    // file of that name with the length it has (SystemBinding::StillNamed). False for a
    // name that cannot be looked at, and for a file the run made that was not there, or
    // not at its length, to be taken back after the child.
    bool StillUnderItsName(TextFile& file);
    // The same for the copy held beside a target with its room (ReserveRoom): false for
    // one that is no longer there, which is then let go of, its room gone and what has its
    // name now left; ReplaceTarget makes the copy anew where it needs one. True when none
    // is held.
    bool HeldCopyStillThere();
    // The run's own file, made with CreateOwnFile and open for writing, whose name another
    // program took away or gave to another file: made anew under its name from what its
    // handle still reads, with the room it held, and written on from there (see
    // SystemBinding::WriteOutAgain). A failure is left in the I/O status: 2 where the
    // system has nothing to make it from.
    void WriteOutAgain(TextFile& file);
    // Whether every lock LockRun took is still the file under its name; else `lost` names
    // the first that is not (see SystemBinding::LocksStillHeld).
    bool LocksStillHeld(Text& lost) { return binding_.LocksStillHeld(lost); }
    // The stamp of an open file, and of the file a name leads to now; a failure is left
    // in the I/O status.
    void StampOfFile(TextFile& file, FileStamp& stamp);
    void StampOfName(const Text& name, FileStamp& stamp);
    int32_t TakeIoStatus();

    // Checked use: a nonzero status after the operation ends the run.
    // The report names the caller's code location where the system's report does.
    __attribute__((noinline)) void CheckIoStatus();
    // Shown the report of a checked failure, without its line end, just before it goes
    // to the console and the run ends: where the run keeps its record. The failure has
    // been taken from the I/O status by then, so that files can still be written. A null
    // witness is none.
    using FailureWitness = void (*)(PlatformServices& platform, void* context, const Text& report);
    void WitnessFailures(FailureWitness witness, void* context);
    Text ReadLineChecked(TextFile& file);
    bool NextLineChecked(TextFile& file, Text& line);
    void WriteLineChecked(TextFile& file, const Text& text);
    void CopyLineChecked(TextFile& from, const Text& line, TextFile& to);
    void CloseFileChecked(TextFile& file);

    // Command line, console, end of run.
    // The n-th argument cut to 255 bytes, and its whole length: -1 beyond the last.
    Text ArgumentAt(int n);
    int32_t ArgumentLength(int n);
    // True when the whole line went out.
    bool ConsoleWriteLine(const Text& text);
    [[noreturn]] void TerminateProgram(int exitCode);
    // The exit code a checked failure with this status ends the run with (system_facts.h).
    int FailureExitCode(int32_t status);

    // The binding's scratch area less the read blocks: storage for the directory scan's
    // skip names, one scan at a time. Size 0 when the system has none to give.
    uint8_t* ScratchArea(uint32_t& size);
    // What keeps skip names in the scratch area; null where the system keeps none there.
    const NameKeeping* NameKeeper() const { return binding_.Facts().Names; }
    // The binding's index memory (see SystemBinding::HoldIndexWords), for one scan at a time.
    bool HoldIndexWords(uint32_t count);
    uint32_t IndexWord(uint32_t n) { return binding_.IndexWord(n); }
    void SetIndexWord(uint32_t n, uint32_t value) { binding_.SetIndexWord(n, value); }
    void ReleaseIndexWords();
    // One run at a time: see SystemBinding::LockRun.
    int32_t LockRun(const Text& name);
    bool SameFile(const Text& a, const Text& b);
    bool SameFullName(const Text& a, const Text& b);

    // System facts the logic needs.
    Text Banner();
    bool NamesAreCaseSensitive();
    void SetStatusTitle(const Text& title);

private:
    bool OpenWith(TextFile& file, OpenMode mode, FileState state);
    void CreateOwnWith(TextFile& file, const char* rightsOf);
    // The file's name for a system call, zero-terminated; false, with the failure set,
    // for a file that was never bound or whose name holds a zero byte.
    bool NameForCall(TextFile& file, char* name);
    // Makes the file open in `state` with the handle that an open gave (`result` 0).
    bool TakeHandle(TextFile& file, int32_t result, FileHandle handle, FileState state);
    bool ReadyForReading(TextFile& file);
    void TakeLine(TextFile& file, Text& line);  // the file ready for reading, `line` empty
    bool FillBuffer(TextFile& file);
    bool PeekByte(TextFile& file, uint8_t& byte);
    void ConsumeLineEnd(TextFile& file, uint8_t byte);
    bool MoveRestOfLine(TextFile& from, TextFile* to);
    bool PutBytes(TextFile& file, const uint8_t* bytes, int count);
    bool FlushBuffer(TextFile& file);
    bool CutToLength(TextFile& file);
    bool CutAtCtrlZ(TextFile& file);
    void Fail(int32_t status);
    bool Remember(TextFile& file);  // false when every slot is taken
    void Forget(TextFile& file);
    void CloseAllOpenFiles();
    bool HasRoomToAppend() const;
    void StartAppending(const TextFile& file);
    bool Appends(const TextFile* file) const;  // whether the file is open to append
    void StopAppending(const TextFile& file);
    // Writes the buffer of a file open to append out through AppendBytes.
    int32_t AppendOut(TextFile& file, uint32_t& written);
    // What the run holds of the system beyond the process, given back before it ends.
    void ReleaseEverything();
    void TakeReadBlocks();
    void LendReadBlock(TextFile& file);
    void ReturnReadBlock(TextFile& file);
    [[noreturn]] void EndWithReport(int32_t status, uintptr_t location);
    bool NextMatchingEntry(DirEntry& entry, int32_t result, RawEntry& raw);
    void EndSearch(DirEntry& entry);
    bool BoundAndClosed(TextFile& file);
    int32_t ReplaceInOneStep(const char* from, const char* to);
    int32_t ClearReadOnly(const char* name, bool& readOnly);
    int32_t ReserveCopyBeside(const char* target, uint64_t bytes);
    void GiveBackReservedCopy(bool erase = true);
    // `file` is closed under the name `from` and knows how much it wrote; `standsIn` when
    // the new file takes the place of the configuration, whose read-only attribute it then
    // takes over.
    int32_t ReplaceInTwoSteps(const TextFile& file, const char* from, const char* to, bool standsIn);
    int32_t StampOfNamed(const char* name, FileStamp& stamp);
    // Around a child: before it, and after.
    void SetFilesAside(bool after);
    // copyName must hold kTextCapacity + 11 bytes.
    int32_t CopyFileBeside(const char* from, const char* target, char* copyName);
    // The file a replacement of target lands on, zero-terminated into realTarget; false
    // for a name that holds a zero byte.
    bool ResolveTarget(const Text& target, char* realTarget);

    static constexpr int kMaxOpenFiles = 8;
    // Text files open to append at once: the run log, and room to spare (appending.cc).
    static constexpr int kMostAppending = 4;
    // Two files are read at once: the configuration by the pass and by the skip lookup;
    // the block after theirs is the work file's.
    static constexpr int kReadBlocks = 2;
    static constexpr int kBlocks = kReadBlocks + 1;

    SystemBinding& binding_;
    FailureWitness witness_ = nullptr;
    void* witnessContext_ = nullptr;
    int32_t ioStatus_ = 0;
    int32_t lastSystemError_ = 0;
    uint32_t programStarts_ = 0;
    ProgramOutcome lastOutcome_;
    FileHandle console_;
    uint32_t readBlockSize_ = 0;
    uint8_t* scratch_ = nullptr;
    uint32_t scratchSize_ = 0;
    bool indexWordsHeld_ = false;
    // The copy beside a target in another folder, made with its room before the first
    // hatch: open until ReplaceTarget fills it or the room is given back.
    bool copyReserved_ = false;
    bool copyLost_ = false;  // not there, or not at its length, to be taken back after a child
    SystemBinding::AsideFile copyAside_;
    FileHandle reservedCopy_ = 0;
    // The tables and the name last, the single fields within a one-byte offset of the start.
    TextFile* openFiles_[kMaxOpenFiles] = {};
    const TextFile* appending_[kMostAppending] = {};
    uint8_t* readBlocks_[kBlocks] = {};
    TextFile* readBlockOwners_[kBlocks] = {};
    char reservedCopyName_[kTextCapacity + 11] = {};
};
