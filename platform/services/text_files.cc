// The text files of PlatformServices: the 128-byte buffer, line ends, Ctrl-Z and the
// one pending I/O status, the same on every system. A file open for reading may fill
// from the system in larger blocks (read_blocks.cc); lines are cut the same either way.

#include "platform/services/platform_services.h"

namespace {

int32_t NotOpenStatus(const TextFile& file, int32_t wrongModeStatus) {
    return file.state == FileState::Closed ? kFileNotOpen : wrongModeStatus;
}

}  // namespace

void PlatformServices::BindFile(TextFile& file, const Text& name) {
    Forget(file);
    file.name = name;
    file.bound = true;
    file.state = FileState::Closed;
    file.count = 0;
    file.position = 0;
    file.start = 0;
    file.lineCut = false;
    file.roomReserved = false;
}

void PlatformServices::OpenForReading(TextFile& file) { OpenWith(file, OpenMode::Read, FileState::Reading); }

void PlatformServices::CreateForWriting(TextFile& file) {
    OpenWith(file, OpenMode::CreateEmpty, FileState::Writing);
}

// The cut belongs to the open, so that its failure is the open's failure: the logic
// checks the open, while the first write (a log line) goes unchecked.
void PlatformServices::OpenForAppending(TextFile& file) {
    if (!OpenWith(file, OpenMode::Append, FileState::Writing)) return;
    if (CutAtCtrlZ(file)) return;
    binding_.CloseHandle(file.handle);
    Forget(file);
    file.state = FileState::Closed;
}

bool PlatformServices::OpenWith(TextFile& file, OpenMode mode, FileState state) {
    char name[kTextCapacity + 1];
    if (!NameForCall(file, name)) return false;
    if (mode == OpenMode::Append && !HasRoomToAppend()) {
        Fail(kTooManyOpenFiles);
        return false;
    }
    FileHandle handle = 0;
    int32_t result = binding_.OpenFile(name, mode, handle);
    if (!TakeHandle(file, result, handle, state)) return false;
    if (mode == OpenMode::Append) StartAppending(file);
    return true;
}

void PlatformServices::CreateOwnFile(TextFile& file) { CreateOwnWith(file, nullptr); }

void PlatformServices::CreateOwnFile(TextFile& file, const Text& rightsOf) {
    char model[kTextCapacity + 1];
    if (!CopyToZ(rightsOf, model)) {
        Fail(kFileNotFound);  // no file has a zero byte in its name
        return;
    }
    CreateOwnWith(file, model);
}

void PlatformServices::CreateOwnWith(TextFile& file, const char* rightsOf) {
    char name[kTextCapacity + 1];
    if (!NameForCall(file, name)) return;
    FileHandle handle = 0;
    int32_t result = binding_.CreateOwnFile(name, rightsOf, handle);
    TakeHandle(file, result, handle, FileState::Writing);
}

bool PlatformServices::NameForCall(TextFile& file, char* name) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return false;
    }
    if (file.state != FileState::Closed) CloseFile(file);
    if (!CopyToZ(file.name, name)) {
        Fail(kFileNotFound);  // no file has a zero byte in its name
        return false;
    }
    return true;
}

bool PlatformServices::TakeHandle(TextFile& file, int32_t result, FileHandle handle, FileState state) {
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
    file.start = 0;
    file.lineCut = false;
    file.roomReserved = false;
    if (state == FileState::Reading) LendReadBlock(file);
    return true;
}

void PlatformServices::CloseFile(TextFile& file) {
    if (file.state == FileState::Closed) {
        Fail(kFileNotOpen);
        return;
    }
    if (file.state == FileState::Writing) CutToLength(file);
    int32_t result = binding_.CloseHandle(file.handle);
    if (result != kNoError) Fail(result);
    Forget(file);
    file.state = FileState::Closed;
    file.count = 0;
    file.position = 0;
    file.lineCut = false;
}

void PlatformServices::FlushToDisk(TextFile& file) {
    if (file.state != FileState::Writing) {
        Fail(NotOpenStatus(file, kNotOpenForWriting));
        return;
    }
    if (!CutToLength(file)) return;
    int32_t result = binding_.SyncToDisk(file.handle);
    if (result != kNoError) Fail(result);
}

void PlatformServices::WriteOut(TextFile& file) {
    if (ioStatus_ != kNoError) return;  // as WriteLine does
    if (file.state != FileState::Writing) {
        Fail(NotOpenStatus(file, kNotOpenForWriting));
        return;
    }
    CutToLength(file);
}

// What is buffered goes out; room taken past it (ReserveRoom) goes, as the file is
// written from its start on, where the pointer stands.
bool PlatformServices::CutToLength(TextFile& file) {
    if (!FlushBuffer(file)) return false;
    if (!file.roomReserved) return true;
    file.roomReserved = false;
    int32_t result = binding_.TruncateAtPosition(file.handle);
    if (result != kNoError) Fail(result);
    return result == kNoError;
}

// Reading

namespace {

bool EndsText(uint8_t byte) { return byte == '\r' || byte == '\n' || byte == kCtrlZ; }

// How many of the bytes come before the first that ends a line or the text. The three
// lie below 1Bh, which the bytes of a line seldom do: one compare passes most bytes.
uint32_t PlainRun(const uint8_t* bytes, uint32_t count) {
    uint32_t run = 0;
    while (run < count && (bytes[run] > kCtrlZ || !EndsText(bytes[run]))) ++run;
    return run;
}

}  // namespace

// Past 255 bytes the rest of the line stays in the file (see lineCut). The bytes up to
// the line's end are taken a buffer's stretch at a time: the run reads every line of the
// configuration once or twice.
Text PlatformServices::ReadLine(TextFile& file) {
    Text line;
    if (ReadyForReading(file)) TakeLine(file, line);
    return line;
}

bool PlatformServices::NextLine(TextFile& file, Text& line) {
    line.length = 0;
    if (AtEndOfFile(file)) return false;
    TakeLine(file, line);
    return true;
}

void PlatformServices::TakeLine(TextFile& file, Text& line) {
    file.lineStart = file.start + file.position;
    file.endedInCrLf = false;
    for (;;) {
        if (file.position >= file.count && !FillBuffer(file)) return;
        const uint8_t* from = file.buffer + file.position;
        uint32_t held = file.count - file.position;
        uint32_t room = static_cast<uint32_t>(kTextCapacity - line.length);
        uint32_t run = PlainRun(from, held < room ? held : room);
        CopyBytes(line.bytes + line.length, from, run);
        line.length = static_cast<uint8_t>(line.length + run);
        file.position += run;
        if (run == held) continue;  // the line goes on in the next block
        uint8_t byte = from[run];
        if (byte == '\r' || byte == '\n') {
            ConsumeLineEnd(file, byte);
        } else if (byte != kCtrlZ) {
            file.lineCut = true;  // 255 bytes, and more of the line to come
        }
        return;
    }
}

// CR LF, a CR alone or a LF alone (a lone LF ends a line on every system).
void PlatformServices::ConsumeLineEnd(TextFile& file, uint8_t byte) {
    ++file.position;
    file.endedInCrLf = byte == '\r' && PeekByte(file, byte) && byte == '\n';
    if (file.endedInCrLf) ++file.position;
}

// Takes the rest of a cut line and its line end out of the file, handing the bytes to
// `to` when there is one; a Ctrl-Z stays, as it ends the text.
bool PlatformServices::MoveRestOfLine(TextFile& from, TextFile* to) {
    from.lineCut = false;
    uint8_t byte = 0;
    while (PeekByte(from, byte) && byte != kCtrlZ) {
        if (byte == '\r' || byte == '\n') {
            ConsumeLineEnd(from, byte);
            break;
        }
        ++from.position;
        if (to != nullptr && !PutBytes(*to, &byte, 1)) return false;
    }
    return ioStatus_ == kNoError;
}

bool PlatformServices::AtEndOfFile(TextFile& file) {
    if (!ReadyForReading(file)) return true;
    uint8_t byte = 0;
    return !PeekByte(file, byte) || byte == kCtrlZ;
}

bool PlatformServices::ReadyForReading(TextFile& file) {
    if (ioStatus_ != kNoError) return false;
    if (file.state != FileState::Reading) {
        Fail(kNotOpenForReading);  // closed or open for writing alike
        return false;
    }
    return !file.lineCut || MoveRestOfLine(file, nullptr);
}

bool PlatformServices::PeekByte(TextFile& file, uint8_t& byte) {
    if (file.position >= file.count && !FillBuffer(file)) return false;
    byte = file.buffer[file.position];
    return true;
}

bool PlatformServices::FillBuffer(TextFile& file) {
    file.start += file.count;
    file.count = 0;
    file.position = 0;
    uint32_t got = 0;
    int32_t result = binding_.ReadBytes(file.handle, file.buffer, file.capacity, got);
    if (result != kNoError) {
        Fail(result);
        return false;
    }
    file.count = got > file.capacity ? file.capacity : got;
    return file.count > 0;
}

void PlatformServices::ReadFrom(TextFile& file, uint64_t place, bool inBlock) {
    if (ioStatus_ != kNoError) return;
    if (file.state != FileState::Reading) {
        Fail(NotOpenStatus(file, kNotOpenForReading));
        return;
    }
    if (!inBlock) ReturnReadBlock(file);
    file.count = 0;
    file.position = 0;
    file.lineCut = false;
    int64_t position = 0;
    int32_t result = binding_.SeekFile(file.handle, static_cast<int64_t>(place), SeekFrom::Start, position);
    file.start = static_cast<uint64_t>(position);
    if (result != kNoError) Fail(result);
}

// Writing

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

void PlatformServices::CopyLine(TextFile& from, const Text& line, TextFile& to) {
    if (!from.lineCut) {
        WriteLine(to, line);
        return;
    }
    if (ioStatus_ != kNoError) return;
    if (to.state != FileState::Writing) {
        Fail(NotOpenStatus(to, kNotOpenForWriting));
        return;
    }
    if (!PutBytes(to, reinterpret_cast<const uint8_t*>(line.bytes), line.length)) return;
    if (!MoveRestOfLine(from, &to)) return;
    const uint8_t lineEnd[] = {'\r', '\n'};
    if (!PutBytes(to, lineEnd, 2)) return;
    if (to.device) FlushBuffer(to);
}

void PlatformServices::CopyRestOfFile(TextFile& from, TextFile& to) {
    if (!ReadyForReading(from)) return;
    if (to.state != FileState::Writing) {
        Fail(NotOpenStatus(to, kNotOpenForWriting));
        return;
    }
    uint8_t byte = 0;
    while (PeekByte(from, byte)) {
        int held = static_cast<int>(from.count - from.position);
        if (!PutBytes(to, from.buffer + from.position, held)) return;
        from.position = from.count;
    }
}

void PlatformServices::CopyHead(TextFile& from, uint64_t bytes, TextFile& to) {
    if (ioStatus_ != kNoError) return;
    if (from.state != FileState::Reading || to.state != FileState::Writing) {
        Fail(kFileNotOpen);  // the logic copies only between the pass's two open files
        return;
    }
    int64_t position = 0;
    int32_t result = binding_.SeekFile(from.handle, 0, SeekFrom::Start, position);
    while (result == kNoError && bytes > 0 && FlushBuffer(to)) {
        uint32_t part = bytes < to.capacity ? static_cast<uint32_t>(bytes) : to.capacity;
        result = binding_.ReadBytes(from.handle, to.buffer, part, to.count);
        if (result == kNoError && to.count == 0) result = kWriteFault;
        bytes -= to.count;
    }
    if (result == kNoError && ioStatus_ == kNoError) {
        result = binding_.SeekFile(from.handle, static_cast<int64_t>(from.start + from.count), SeekFrom::Start,
                                   position);
    }
    if (result != kNoError) Fail(result);
}

// As much as the buffer has room for at a time; a full buffer goes out at once.
bool PlatformServices::PutBytes(TextFile& file, const uint8_t* bytes, int count) {
    uint32_t left = static_cast<uint32_t>(count);
    while (left > 0) {
        uint32_t room = file.capacity - file.count;
        uint32_t part = left < room ? left : room;
        CopyBytes(file.buffer + file.count, bytes, part);
        file.count += part;
        bytes += part;
        left -= part;
        if (file.count == file.capacity && !FlushBuffer(file)) return false;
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
    int32_t result = Appends(&file) ? AppendOut(file, written)
                                    : binding_.WriteBytes(file.handle, file.buffer, count, written);
    file.count = 0;
    file.start += written;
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

void PlatformServices::EraseFile(TextFile& file) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    char name[kTextCapacity + 1];
    int32_t result = CopyToZ(file.name, name) ? binding_.EraseName(name) : kFileNotFound;
    if (result != kNoError) Fail(result);
}

void PlatformServices::RenameFile(TextFile& file, const Text& newName) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    bool whole = CopyToZ(file.name, from);
    whole = CopyToZ(newName, to) && whole;
    int32_t result = whole ? binding_.RenameFile(from, to) : kFileNotFound;
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = newName;
}

int32_t PlatformServices::TakeIoStatus() {
    int32_t status = ioStatus_;
    ioStatus_ = kNoError;
    return status;
}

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
    StopAppending(file);
    ReturnReadBlock(file);
}

// The run is ending: each file is put out and closed as far as it goes, whatever fails.
void PlatformServices::CloseAllOpenFiles() {
    for (TextFile*& slot : openFiles_) {
        TextFile* file = slot;
        if (file == nullptr) continue;
        if (file->state == FileState::Writing) CutToLength(*file);
        binding_.CloseHandle(file->handle);
        file->state = FileState::Closed;
        slot = nullptr;
        StopAppending(*file);
        ReturnReadBlock(*file);
    }
}
