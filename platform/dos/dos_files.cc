// The DOS binding's file operations: handles of INT 21h, in the system's compatibility
// mode, with the no-inherit bit of the open mode: the hatch program gets none of them.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/error_codes.h"

namespace dos {

namespace {

constexpr uint16_t kLargestTransfer = 0xFFF0;  // one call moves at most this many bytes
constexpr int32_t kSeekError = 25;             // DOS: a position the file cannot have
constexpr int32_t kInvalidFunction = 1;        // DOS: a call this version does not know
constexpr uint16_t kNoInherit = 0x80;          // bit 7 of an open's mode: not for a child

uint16_t HandleOf(FileHandle handle) { return static_cast<uint16_t>(handle); }

// DOSBox says "file not found" (2) for a directory named as a file and for a name in a
// directory that does not exist, where DOS says 5 and 3: the attributes and an open of
// the name, which DOSBox answers rightly, tell which it was.
int32_t NotFoundOf(const char* name) {
    DosRegisters registers;
    if (CallWithName(0x4300, name, registers) == kNoError && (registers.cx & kAttrDirectory) != 0) {
        return kAccessDenied;
    }
    registers = DosRegisters();
    int32_t opened = CallWithName(0x3D00, name, registers);
    if (opened == kPathNotFound) return kPathNotFound;
    if (opened == kNoError) CloseDosHandle(registers.ax);
    return kFileNotFound;
}

// A call on a name, its "file not found" made as exact as DOS itself would make it.
int32_t NameCall(uint16_t function, const char* name, DosRegisters& registers) {
    int32_t result = CallWithName(function, name, registers);
    return result == kFileNotFound ? NotFoundOf(name) : result;
}

// 40h with a count of 0 cuts the file at its pointer; every other write goes through here.
int32_t WriteChunk(uint16_t handle, const uint8_t* bytes, uint16_t count, uint16_t& written) {
    DosRegisters registers;
    registers.ax = 0x4000;
    registers.bx = handle;
    registers.cx = count;
    registers.dx = OffsetOf(bytes);
    int32_t result = DosResult(registers);
    written = result == kNoError ? registers.ax : 0;
    return result;
}

int32_t WriteAll(uint16_t handle, const uint8_t* bytes, uint32_t count, uint32_t& written) {
    while (written < count) {
        uint32_t left = count - written;
        uint16_t chunk = static_cast<uint16_t>(left > kLargestTransfer ? kLargestTransfer : left);
        uint16_t done = 0;
        int32_t result = WriteChunk(handle, bytes + written, chunk, done);
        if (result != kNoError) return written > 0 ? kNoError : result;
        written += done;
        if (done < chunk) break;  // the disk is full
    }
    return kNoError;
}

}  // namespace

// A device opened to be read (CON, AUX) would wait for input that an unattended run
// never gets: it is refused as soon as the open shows what it is. 3Ch has no mode to
// carry the no-inherit bit, so a file it made is closed and opened again with 3Dh.
int32_t DosBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    DosRegisters registers;
    if (mode == OpenMode::Read) CommitWritersOf(name);
    if (mode == OpenMode::CreateEmpty) {
        int32_t made = NameCall(0x3C00, name, registers);  // CX = 0: no attributes
        if (made != kNoError) return made;
        CloseDosHandle(registers.ax);
        registers = DosRegisters();
    }
    uint16_t function = mode == OpenMode::Read ? 0x3D00 : 0x3D02;
    int32_t result = NameCall(function | kNoInherit, name, registers);
    if (result != kNoError) return result;
    uint16_t opened = registers.ax;
    if (mode == OpenMode::Read && IsDevice(opened)) {
        CloseDosHandle(opened);
        return kAccessDenied;
    }
    if (mode == OpenMode::CreateEmpty) RememberWriter(opened, name);
    handle = opened;
    return kNoError;
}

int32_t DosBinding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (got < count) {
        uint32_t left = count - got;
        DosRegisters registers;
        registers.ax = 0x3F00;
        registers.bx = HandleOf(handle);
        registers.cx = static_cast<uint16_t>(left > kLargestTransfer ? kLargestTransfer : left);
        registers.dx = OffsetOf(bytes + got);
        int32_t result = DosResult(registers);
        if (result != kNoError) return got > 0 ? kNoError : result;
        got += registers.ax;
        if (registers.ax < registers.cx) break;  // the end of the file, or of a device's line
    }
    return kNoError;
}

// Appending writes come through here too, between two opens of the file (dos_append.cc).
int32_t DosBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    return WriteAll(HandleOf(handle), static_cast<const uint8_t*>(buffer), count, written);
}

int32_t DosBinding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    if (offset < 0 || offset > 0xFFFFFFFFll) return kSeekError;
    uint32_t place = 0;
    int32_t result = MovePointer(HandleOf(handle), from == SeekFrom::End ? 0x4202 : 0x4200,
                                 static_cast<uint32_t>(offset), place);
    if (result == kNoError) position = place;
    return result;
}

int32_t DosBinding::TruncateAtPosition(FileHandle handle) {
    uint16_t written = 0;
    return WriteChunk(HandleOf(handle), nullptr, 0, written);
}

// Commit (68h) came with DOS 3.3; before it, and for a device, there is nothing to do.
int32_t DosBinding::SyncToDisk(FileHandle handle) {
    if (IsDevice(handle)) return kNoError;
    DosRegisters registers;
    registers.ax = 0x6800;
    registers.bx = HandleOf(handle);
    int32_t result = DosResult(registers);
    return result == kInvalidFunction ? kNoError : result;
}

int32_t DosBinding::CloseHandle(FileHandle handle) {
    ForgetWriter(HandleOf(handle));
    DosRegisters registers;
    registers.ax = 0x3E00;
    registers.bx = HandleOf(handle);
    return DosResult(registers);
}

int32_t DosBinding::EraseName(const char* name) {
    DosRegisters registers;
    return NameCall(0x4100, name, registers);
}

// 56h never replaces: an existing new name gives access denied (5), another drive 17.
int32_t DosBinding::RenameFile(const char* from, const char* to) {
    if (!FitsDosName(to)) return kPathNotFound;
    DosRegisters registers;
    registers.di = OffsetOf(to);
    return CallWithName(0x5600, from, registers);
}

// DOS cannot put one file in place of another in one step (ReplacesInOneStep is false):
// this is the plain rename, and the shared layer erases the target first.
int32_t DosBinding::ReplaceName(const char* from, const char* to) { return RenameFile(from, to); }

// DOS keeps no identity beyond the name: the size (by moving the pointer to the end and
// back) and the write date and time of the handle (5700h), to two seconds.
int32_t DosBinding::StampOf(FileHandle handle, FileStamp& stamp) {
    uint32_t here = 0;
    uint32_t size = 0;
    uint32_t back = 0;
    int32_t result = MovePointer(HandleOf(handle), 0x4201, 0, here);
    if (result == kNoError) result = MovePointer(HandleOf(handle), 0x4202, 0, size);
    if (result == kNoError) result = MovePointer(HandleOf(handle), 0x4200, here, back);
    if (result != kNoError) return result;
    DosRegisters registers;
    registers.ax = 0x5700;
    registers.bx = HandleOf(handle);
    result = DosResult(registers);
    if (result != kNoError) return result;
    stamp = FileStamp();
    stamp.Size = size;
    stamp.WriteTime = static_cast<uint32_t>(registers.dx) << 16 | registers.cx;
    return kNoError;
}

// Moving the end of a file out leaves what lies between unwritten where the drive is a
// host folder: the room is written, a small block at a time, as the segment has no room
// for a larger one. The block lies on the stack, not in the segment's constants.
int32_t DosBinding::ReserveRoom(FileHandle handle, uint64_t length) {
    uint8_t zeros[256] = {};
    return WriteRoom(handle, length, zeros, sizeof zeros);
}

// 4300h and 4301h: bit 0 of the attributes is read-only.
int32_t DosBinding::ReadOnlyOf(const char* name, bool& readOnly) {
    DosRegisters registers;
    int32_t result = NameCall(0x4300, name, registers);
    if (result == kNoError) readOnly = (registers.cx & kAttrReadOnly) != 0;
    return result;
}

// Only the bits a file may be given: never the directory or the volume-label bit.
int32_t DosBinding::SetReadOnly(const char* name, bool readOnly) {
    constexpr uint16_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
    DosRegisters registers;
    int32_t result = NameCall(0x4300, name, registers);
    if (result != kNoError) return result;
    uint16_t attributes = registers.cx & kSettable;
    attributes = readOnly ? attributes | kAttrReadOnly : attributes & ~kAttrReadOnly;
    registers = DosRegisters();
    registers.cx = attributes;
    return NameCall(0x4301, name, registers);
}

FileHandle DosBinding::ConsoleHandle() { return 1; }

// IOCTL 4400h: bit 7 of the device information marks a device (CON, NUL, PRN...).
bool DosBinding::IsDevice(FileHandle handle) {
    DosRegisters registers;
    registers.ax = 0x4400;
    registers.bx = HandleOf(handle);
    return CallDos(registers) || (registers.dx & 0x80) != 0;
}

int32_t DosBinding::LockRun(const char* name) {
    (void)name;
    return kNoError;  // DOS runs one program at a time
}

// Every file is set aside around a child and opened again by its name after it, which
// tells whether it is still there with its length (TakeBack): nothing more to look at.
bool DosBinding::StillNamed(FileHandle handle, const char* name) {
    (void)handle, (void)name;
    return true;
}

bool DosBinding::LocksStillHeld(Text& lost) {
    (void)lost;
    return true;  // none taken
}

namespace {

constexpr int kFullNameSize = 128;  // what 60h writes at most

// 60h gives the name DOS itself uses for a name, drive, full path and capitals,
// whatever the spelling, whether or not a file has it.
bool FullNameOf(const char* name, char* fullName) {
    if (!FitsDosName(name)) return false;
    DosRegisters registers;
    registers.si = OffsetOf(name);
    registers.di = OffsetOf(fullName);
    registers.ax = 0x6000;
    return !CallDos(registers);
}

// 4300h (attributes) tells whether the name exists.
bool Exists(const char* name) {
    DosRegisters registers;
    return CallWithName(0x4300, name, registers) == kNoError;
}

}  // namespace

bool DosBinding::SameFile(const char* a, const char* b) { return Exists(a) && Exists(b) && SameFullName(a, b); }

// The two names lie on the stack only while they are compared: the binding's share of
// the stack holds them, the segment's data would hold them for the whole run.
bool DosBinding::SameFullName(const char* a, const char* b) {
    char firstFullName[kFullNameSize];
    char secondFullName[kFullNameSize];
    if (!FullNameOf(a, firstFullName) || !FullNameOf(b, secondFullName)) return false;
    for (int i = 0; i < kFullNameSize; ++i) {
        if (firstFullName[i] != secondFullName[i]) return false;
        if (firstFullName[i] == 0) return true;
    }
    return true;
}

}  // namespace dos
