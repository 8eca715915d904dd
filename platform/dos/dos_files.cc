// The DOS binding's file operations: handles of INT 21h, in the system's compatibility
// mode, inherited by the hatch program.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/error_codes.h"

extern "C" char __scratch_start[], __scratch_end[];  // dos_com.ld

namespace {

constexpr uint16_t kLargestTransfer = 0xFFF0;  // one call moves at most this many bytes
constexpr int32_t kSeekError = 25;             // DOS: a position the file cannot have
constexpr int32_t kInvalidFunction = 1;        // DOS: a call this version does not know

uint16_t HandleOf(FileHandle handle) { return static_cast<uint16_t>(handle); }

int32_t SeekToEnd(uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x4202;
    registers.bx = handle;
    return DosResult(registers);
}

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
// never gets: it is refused as soon as the open shows what it is.
int32_t DosBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    DosRegisters registers;
    if (mode == OpenMode::Read) CommitWritersOf(name);
    uint16_t function = 0x3D00;
    if (mode == OpenMode::Append) function = 0x3D02;
    if (mode == OpenMode::CreateEmpty) function = 0x3C00;  // CX = 0: no attributes
    int32_t result = NameCall(function, name, registers);
    if (result != kNoError) return result;
    uint16_t opened = registers.ax;
    if (mode == OpenMode::Read && IsDevice(opened)) {
        CloseDosHandle(opened);
        return kAccessDenied;
    }
    if (mode == OpenMode::Append) RememberAppendHandle(opened, name);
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

// A file opened to append is opened anew before the write, to find its end as it is
// now, and after it, so that the others see what was written (see dos_append.cc).
int32_t DosBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    uint16_t dosHandle = HandleOf(handle);
    bool appending = count > 0 && IsAppendHandle(dosHandle);
    if (appending) {
        int32_t result = ReopenAppendHandle(dosHandle);
        if (result == kNoError) result = SeekToEnd(dosHandle);
        if (result != kNoError) return result;
    }
    int32_t result = WriteAll(dosHandle, static_cast<const uint8_t*>(buffer), count, written);
    if (appending) ReopenAppendHandle(dosHandle);
    return result;
}

int32_t DosBinding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    if (offset < 0 || offset > 0xFFFFFFFFll) return kSeekError;
    DosRegisters registers;
    registers.ax = from == SeekFrom::End ? 0x4202 : 0x4200;
    registers.bx = HandleOf(handle);
    registers.cx = static_cast<uint16_t>(offset >> 16);
    registers.dx = static_cast<uint16_t>(offset);
    int32_t result = DosResult(registers);
    if (result == kNoError) position = (static_cast<int64_t>(registers.dx) << 16) | registers.ax;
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
    ForgetAppendHandle(HandleOf(handle));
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

FileHandle DosBinding::ConsoleHandle() { return 1; }

// IOCTL 4400h: bit 7 of the device information marks a device (CON, NUL, PRN...).
bool DosBinding::IsDevice(FileHandle handle) {
    DosRegisters registers;
    registers.ax = 0x4400;
    registers.bx = HandleOf(handle);
    return CallDos(registers) || (registers.dx & 0x80) != 0;
}

// What the program's segment has left above the stack, up to 8 KiB (dos_com.ld): it
// stays with the program while a child runs, and every byte of it is a byte less for
// the child. 8 KiB hold the three blocks of 1 KiB and the skip names of a section of
// about 200 SKIP lines of 8.3 names; a larger section keeps where its names stand in the
// configuration beyond the segment instead (dos_memory.cc).
uint8_t* DosBinding::ScratchArea(uint32_t& size) {
    size = static_cast<uint32_t>(__scratch_end - __scratch_start);
    return reinterpret_cast<uint8_t*>(__scratch_start);
}

// A kilobyte a call reads a configuration of a few hundred lines in a few calls.
uint32_t DosBinding::ReadBlockSize() { return 1024; }

int32_t DosBinding::LockRun(const char* name) {
    (void)name;
    return kNoError;  // DOS runs one program at a time
}

namespace {

constexpr int kFullNameSize = 128;  // what 60h writes at most
char firstFullName[kFullNameSize];
char secondFullName[kFullNameSize];

// 4300h (attributes) tells whether the name exists; 60h gives the name DOS itself uses
// for it, drive, full path and capitals, whatever the spelling.
bool FullNameOf(const char* name, char* fullName) {
    DosRegisters registers;
    if (CallWithName(0x4300, name, registers) != kNoError) return false;
    registers = DosRegisters();
    registers.si = OffsetOf(name);
    registers.di = OffsetOf(fullName);
    registers.ax = 0x6000;
    return !CallDos(registers);
}

}  // namespace

bool DosBinding::SameFile(const char* a, const char* b) {
    if (!FullNameOf(a, firstFullName) || !FullNameOf(b, secondFullName)) return false;
    for (int i = 0; i < kFullNameSize; ++i) {
        if (firstFullName[i] != secondFullName[i]) return false;
        if (firstFullName[i] == 0) return true;
    }
    return true;
}
