#include "platform/platform_services.h"

namespace {

constexpr char kCopyName[] = "orvane.new";
constexpr uint16_t kMaskedAttributes = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;

// Read-only and archive never keep an entry out; the other four must be asked for.
bool PassesMask(uint8_t attributes, uint16_t mask) { return (attributes & kMaskedAttributes & ~mask) == 0; }

int32_t NotOpenStatus(const TextFile& file, int32_t wrongModeStatus) {
    return file.state == FileState::Closed ? kFileNotOpen : wrongModeStatus;
}

// The copy goes into the target's own directory, so that putting it in place is one
// rename within one file system.
void BuildCopyName(const char* target, char* copyName) {
    int directoryEnd = 0;
    for (int i = 0; target[i] != 0; ++i) {
        if (target[i] == '/' || target[i] == '\\' || target[i] == ':') directoryEnd = i + 1;
    }
    int at = 0;
    for (; at < directoryEnd; ++at) copyName[at] = target[at];
    for (int i = 0; kCopyName[i] != 0; ++i) copyName[at++] = kCopyName[i];
    copyName[at] = 0;
}

}  // namespace

DirEntry::~DirEntry() {
    if (search.open && binding != nullptr) binding->FindClose(search);
}

PlatformServices::PlatformServices(SystemBinding& binding) : binding_(binding) {
    console_.bound = true;
    console_.state = FileState::Writing;
    console_.handle = binding_.ConsoleHandle();
    console_.device = true;
}

// ---- Directory search ----

void PlatformServices::SearchFirst(const Text& pattern, uint16_t mask, DirEntry& entry) {
    if (entry.search.open) EndSearch(entry);
    entry.binding = &binding_;
    entry.mask = mask;
    char zeroTerminated[kTextCapacity + 1];
    CopyToZ(pattern, zeroTerminated);
    RawEntry raw;
    int32_t result = binding_.FindFirst(zeroTerminated, entry.search, raw);
    NextMatchingEntry(entry, result, raw);
}

void PlatformServices::SearchNext(DirEntry& entry) {
    if (!entry.search.open) {
        lastSystemError_ = kNoMoreEntries;
        return;
    }
    RawEntry raw;
    int32_t result = entry.binding->FindNext(entry.search, raw);
    NextMatchingEntry(entry, result, raw);
}

bool PlatformServices::NextMatchingEntry(DirEntry& entry, int32_t result, RawEntry& raw) {
    while (result == kNoError && !PassesMask(raw.Attributes, entry.mask)) {
        result = entry.binding->FindNext(entry.search, raw);
    }
    lastSystemError_ = result;
    if (result != kNoError) {
        EndSearch(entry);
        return false;
    }
    entry.Name = raw.Name;
    entry.Size = raw.Size;
    entry.PackedTime = raw.PackedTime;
    entry.Attributes = raw.Attributes;
    return true;
}

void PlatformServices::EndSearch(DirEntry& entry) {
    if (entry.search.open && entry.binding != nullptr) entry.binding->FindClose(entry.search);
    entry.search.open = false;
}

// ---- Clock ----

CalendarDate PlatformServices::CurrentDate() {
    ClockReading clock = binding_.ReadClock();
    CalendarDate date;
    date.Year = clock.Year;
    date.Month = clock.Month;
    date.Day = clock.Day;
    date.DayOfWeek = clock.DayOfWeek;
    return date;
}

TimeOfDay PlatformServices::CurrentTime() {
    ClockReading clock = binding_.ReadClock();
    TimeOfDay time;
    time.Hour = clock.Hour;
    time.Minute = clock.Minute;
    time.Second = clock.Second;
    time.Hundredths = clock.Hundredths;
    return time;
}

// ---- Child program ----

void PlatformServices::SwapInterruptVectors() { binding_.SwapInterruptVectors(); }

// Buffered output of open files stays where it is: the child sees the files as far as
// they were written out.
void PlatformServices::RunProgram(const Text& program, const Text& tail) {
    char programZ[kTextCapacity + 1];
    char tailZ[kTextCapacity + 1];
    CopyToZ(program, programZ);
    CopyToZ(tail, tailZ);
    lastSystemError_ = binding_.RunProgram(programZ, tailZ);
}

// ---- Text files: opening and closing ----

void PlatformServices::BindFile(TextFile& file, const Text& name) {
    Forget(file);
    file.name = name;
    file.bound = true;
    file.state = FileState::Closed;
    file.count = 0;
    file.position = 0;
}

void PlatformServices::OpenForReading(TextFile& file) { OpenWith(file, OpenMode::Read, FileState::Reading); }

void PlatformServices::CreateForWriting(TextFile& file) {
    OpenWith(file, OpenMode::CreateEmpty, FileState::Writing);
}

// The cut belongs to the open, so that its failure is the open's failure: the logic
// checks the open, while the first write (a log line) goes unchecked.
void PlatformServices::OpenForAppending(TextFile& file) {
    if (!OpenWith(file, OpenMode::ReadWrite, FileState::Writing)) return;
    if (CutAtCtrlZ(file)) return;
    binding_.CloseHandle(file.handle);
    Forget(file);
    file.state = FileState::Closed;
}

bool PlatformServices::OpenWith(TextFile& file, OpenMode mode, FileState state) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return false;
    }
    if (file.state != FileState::Closed) CloseFile(file);
    char name[kTextCapacity + 1];
    CopyToZ(file.name, name);
    FileHandle handle = 0;
    int32_t result = binding_.OpenFile(name, mode, handle);
    if (result != kNoError) {
        Fail(result);
        return false;
    }
    if (!Remember(file)) {
        binding_.CloseHandle(handle);
        Fail(kTooManyOpenFiles);
        return false;
    }
    file.handle = handle;
    file.state = state;
    file.device = binding_.IsDevice(handle);
    file.count = 0;
    file.position = 0;
    return true;
}

void PlatformServices::CloseFile(TextFile& file) {
    if (file.state == FileState::Closed) {
        Fail(kFileNotOpen);
        return;
    }
    if (file.state == FileState::Writing) FlushBuffer(file);
    int32_t result = binding_.CloseHandle(file.handle);
    if (result != kNoError) Fail(result);
    Forget(file);
    file.state = FileState::Closed;
    file.count = 0;
    file.position = 0;
}

void PlatformServices::FlushToDisk(TextFile& file) {
    if (file.state != FileState::Writing) {
        Fail(NotOpenStatus(file, kNotOpenForWriting));
        return;
    }
    if (!FlushBuffer(file)) return;
    int32_t result = binding_.SyncToDisk(file.handle);
    if (result != kNoError) Fail(result);
}

// ---- Text files: reading ----

Text PlatformServices::ReadLine(TextFile& file) {
    Text line;
    if (!ReadyForReading(file)) return line;
    bool loneLineFeedEnds = binding_.LoneLineFeedEndsLine();
    uint8_t byte = 0;
    while (PeekByte(file, byte) && byte != kCtrlZ) {
        ++file.position;
        if (byte == '\r') {
            if (PeekByte(file, byte) && byte == '\n') ++file.position;
            break;
        }
        if (byte == '\n' && loneLineFeedEnds) break;
        AppendByte(line, static_cast<char>(byte));  // past 255 bytes the rest is dropped
    }
    return line;
}

bool PlatformServices::AtEndOfFile(TextFile& file) {
    if (!ReadyForReading(file)) return true;
    uint8_t byte = 0;
    return !PeekByte(file, byte) || byte == kCtrlZ;
}

bool PlatformServices::ReadyForReading(TextFile& file) {
    if (ioStatus_ != kNoError) return false;
    if (file.state == FileState::Reading) return true;
    Fail(NotOpenStatus(file, kNotOpenForReading));
    return false;
}

bool PlatformServices::PeekByte(TextFile& file, uint8_t& byte) {
    if (file.position >= file.count && !FillBuffer(file)) return false;
    byte = file.buffer[file.position];
    return true;
}

bool PlatformServices::FillBuffer(TextFile& file) {
    file.count = 0;
    file.position = 0;
    uint32_t got = 0;
    int32_t result = binding_.ReadBytes(file.handle, file.buffer, kTextFileBufferSize, got);
    if (result != kNoError) {
        Fail(result);
        return false;
    }
    file.count = static_cast<uint8_t>(got > kTextFileBufferSize ? kTextFileBufferSize : got);
    return file.count > 0;
}

// ---- Text files: writing ----

void PlatformServices::WriteLine(TextFile& file, const Text& text) {
    if (ioStatus_ != kNoError) return;
    if (file.state != FileState::Writing) {
        Fail(NotOpenStatus(file, kNotOpenForWriting));
        return;
    }
    if (!PutBytes(file, reinterpret_cast<const uint8_t*>(text.bytes), text.length)) return;
    const uint8_t lineEnd[] = {'\r', '\n'};
    if (!PutBytes(file, lineEnd, 2)) return;
    if (file.device) FlushBuffer(file);
}

bool PlatformServices::PutBytes(TextFile& file, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        file.buffer[file.count++] = bytes[i];
        if (file.count == kTextFileBufferSize && !FlushBuffer(file)) return false;
    }
    return true;
}

// Every write that does not put all its bytes out is a write error (101), whatever
// the system calls it. What failed to go out is dropped with the failure, so a later
// close does not write it a second time.
bool PlatformServices::FlushBuffer(TextFile& file) {
    if (file.count == 0) return true;
    uint32_t count = file.count;
    uint32_t written = 0;
    int32_t result = binding_.WriteBytes(file.handle, file.buffer, count, written);
    file.count = 0;
    if (result != kNoError || written < count) {
        Fail(kWriteFault);
        return false;
    }
    return true;
}

// The file was opened at its start; this leaves the pointer at the (new) end, with a
// Ctrl-Z of an older writer and everything after it gone.
bool PlatformServices::CutAtCtrlZ(TextFile& file) {
    int64_t size = 0;
    int32_t result = binding_.SeekFile(file.handle, 0, SeekFrom::End, size);
    int64_t tailStart = size > kTextFileBufferSize ? size - kTextFileBufferSize : 0;
    int64_t position = 0;
    if (result == kNoError) result = binding_.SeekFile(file.handle, tailStart, SeekFrom::Start, position);
    uint32_t held = 0;
    while (result == kNoError && held < kTextFileBufferSize) {
        uint32_t got = 0;
        result = binding_.ReadBytes(file.handle, file.buffer + held, kTextFileBufferSize - held, got);
        if (got == 0) break;
        held += got;
    }
    uint32_t cut = 0;
    while (cut < held && file.buffer[cut] != kCtrlZ) ++cut;
    if (result == kNoError && cut < held) {
        result = binding_.SeekFile(file.handle, tailStart + cut, SeekFrom::Start, position);
        if (result == kNoError) result = binding_.TruncateAtPosition(file.handle);
    }
    if (result == kNoError) result = binding_.SeekFile(file.handle, 0, SeekFrom::End, position);
    file.count = 0;
    if (result != kNoError) {
        Fail(result);
        return false;
    }
    return true;
}

// ---- Text files: names ----

void PlatformServices::EraseFile(TextFile& file) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    char name[kTextCapacity + 1];
    CopyToZ(file.name, name);
    int32_t result = binding_.DeleteFile(name);
    if (result != kNoError) Fail(result);
}

void PlatformServices::RenameFile(TextFile& file, const Text& newName) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    CopyToZ(file.name, from);
    CopyToZ(newName, to);
    int32_t result = binding_.RenameFile(from, to);
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = newName;
}

// One rename where the system can do it. Across file systems the content is first
// copied beside the target and put on disk, so the step that replaces the target is
// still a rename within one file system; the source goes only once that step is done,
// and a source that will not go is left behind: the replace itself has succeeded.
void PlatformServices::ReplaceFile(TextFile& file, const Text& target) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    if (file.state != FileState::Closed) {
        Fail(kAccessDenied);
        return;
    }
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    CopyToZ(file.name, from);
    CopyToZ(target, to);
    int32_t result = binding_.ReplaceFile(from, to);
    if (result == kNotSameDevice) {
        char copyName[kTextCapacity + sizeof kCopyName];
        result = CopyFileBeside(from, to, copyName);
        if (result == kNoError) result = binding_.ReplaceFile(copyName, to);
        if (result != kNoError) {
            binding_.DeleteFile(copyName);
            Fail(result);
            return;
        }
        binding_.DeleteFile(from);
    }
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = target;
}

int32_t PlatformServices::CopyFileBeside(const char* from, const char* target, char* copyName) {
    BuildCopyName(target, copyName);
    FileHandle source = 0;
    FileHandle copy = 0;
    int32_t result = binding_.OpenFile(from, OpenMode::Read, source);
    if (result != kNoError) return result;
    result = binding_.OpenFile(copyName, OpenMode::CreateEmpty, copy);
    if (result != kNoError) {
        binding_.CloseHandle(source);
        return result;
    }
    uint8_t block[kTextFileBufferSize];
    for (;;) {
        uint32_t got = 0;
        result = binding_.ReadBytes(source, block, sizeof block, got);
        if (result != kNoError || got == 0) break;
        uint32_t written = 0;
        if (binding_.WriteBytes(copy, block, got, written) != kNoError || written < got) result = kWriteFault;
        if (result != kNoError) break;
    }
    if (result == kNoError) result = binding_.SyncToDisk(copy);
    int32_t closeSource = binding_.CloseHandle(source);
    int32_t closeCopy = binding_.CloseHandle(copy);
    if (result == kNoError) result = closeCopy;
    if (result == kNoError) result = closeSource;
    return result;
}

int32_t PlatformServices::TakeIoStatus() {
    int32_t status = ioStatus_;
    ioStatus_ = kNoError;
    return status;
}

// ---- Checked use ----

void PlatformServices::CheckIoStatus() {
    if (ioStatus_ == kNoError) return;
    int32_t status = ioStatus_;
    CloseAllOpenFiles();
    binding_.TerminateProcess(binding_.ReportCheckedFailure(status));
}

Text PlatformServices::ReadLineChecked(TextFile& file) {
    Text line = ReadLine(file);
    CheckIoStatus();
    return line;
}

bool PlatformServices::AtEndOfFileChecked(TextFile& file) {
    bool atEnd = AtEndOfFile(file);
    CheckIoStatus();
    return atEnd;
}

void PlatformServices::WriteLineChecked(TextFile& file, const Text& text) {
    WriteLine(file, text);
    CheckIoStatus();
}

void PlatformServices::CloseFileChecked(TextFile& file) {
    CloseFile(file);
    CheckIoStatus();
}

// ---- Command line, console, end of run ----

Text PlatformServices::ArgumentAt(int n) { return binding_.ArgumentAt(n); }

void PlatformServices::ConsoleWriteLine(const Text& text) { WriteLine(console_, text); }

void PlatformServices::TerminateProgram(int exitCode) {
    CloseAllOpenFiles();
    binding_.TerminateProcess(exitCode);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

Text PlatformServices::Banner() { return binding_.Banner(); }

bool PlatformServices::NamesAreCaseSensitive() { return binding_.NamesAreCaseSensitive(); }

void PlatformServices::SetStatusTitle(const Text& title) { binding_.SetStatusTitle(title); }

// ---- Private helpers ----

void PlatformServices::Fail(int32_t status) { ioStatus_ = status; }

bool PlatformServices::Remember(TextFile& file) {
    for (TextFile*& slot : openFiles_) {
        if (slot == &file) return true;
    }
    for (TextFile*& slot : openFiles_) {
        if (slot == nullptr) {
            slot = &file;
            return true;
        }
    }
    return false;
}

void PlatformServices::Forget(TextFile& file) {
    for (TextFile*& slot : openFiles_) {
        if (slot == &file) slot = nullptr;
    }
}

// The run is ending: each file is put out and closed as far as it goes, whatever fails.
void PlatformServices::CloseAllOpenFiles() {
    for (TextFile*& slot : openFiles_) {
        TextFile* file = slot;
        if (file == nullptr) continue;
        if (file->state == FileState::Writing) FlushBuffer(*file);
        binding_.CloseHandle(file->handle);
        file->state = FileState::Closed;
        slot = nullptr;
    }
}
