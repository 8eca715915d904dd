// Appending on DOS, and the files set aside around a child: both open a file anew by
// its name under its old handle number. DOS has no appending mode, and each open of a
// file keeps its own idea of the file's size: what another handle or a hatch program
// wrote is seen only by a handle opened after that one was closed. So a write to a file
// opened to append opens it anew by its name, under the same handle number, around the
// write: before it, to find the end as it is now, and after it, so that what was
// written is in the file for everyone else.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/error_codes.h"

namespace dos {

namespace {

// Closing puts what the handle wrote into the file; the new open takes the old number,
// through 46h (force duplicate) where DOS gave it another, so the caller's handle stays
// what it was. 3D82h, or 3D80h to read: no-inherit, as OpenFile.
int32_t Reopen(uint16_t handle, const char* name, uint16_t function = 0x3D82) {
    CloseDosHandle(handle);
    DosRegisters registers;
    int32_t result = CallWithName(function, name, registers);
    if (result != kNoError) return result;
    uint16_t fresh = registers.ax;
    if (fresh == handle) return kNoError;  // DOS gave back the lowest free number, the old one
    registers = DosRegisters();
    registers.ax = 0x4600;
    registers.bx = fresh;
    registers.cx = handle;
    result = DosResult(registers);
    CloseDosHandle(fresh);
    return result;
}

}  // namespace

int32_t DosBinding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                uint32_t& written) {
    written = 0;
    if (count == 0) return kNoError;
    uint16_t dosHandle = static_cast<uint16_t>(handle);
    int64_t end = 0;
    int32_t result = Reopen(dosHandle, name);
    if (result == kNoError) result = SeekFile(handle, 0, SeekFrom::End, end);
    if (result != kNoError) return result;
    result = WriteBytes(handle, buffer, count, written);
    Reopen(dosHandle, name);
    return result;
}

// A hatch program may erase any file while it runs, and a handle whose file it erased
// would write into what DOS has given to other files since: every file is closed
// around it as it stands (its room kept, which a cut would give away) and opened again
// under its old number, so that what the binding keeps per handle stays right.
int32_t DosBinding::SetAside(FileHandle handle, AsideFile& aside) {
    uint16_t dosHandle = static_cast<uint16_t>(handle);
    int32_t result = MovePointer(dosHandle, 0x4201, 0, aside.Place);
    if (result == kNoError) result = MovePointer(dosHandle, 0x4202, 0, aside.Length);
    CloseDosHandle(dosHandle);
    return result;
}

// A file that DOS closed and opened again has no other identity than its name: the one
// the run made is the one of the length it had.
int32_t DosBinding::TakeBack(FileHandle handle, const char* name, bool writing, bool sameLength,
                             const AsideFile& aside) {
    uint16_t dosHandle = static_cast<uint16_t>(handle);
    uint32_t at = 0;
    int32_t result = Reopen(dosHandle, name, writing ? 0x3D82 : 0x3D80);
    if (result == kNoError) result = MovePointer(dosHandle, 0x4202, 0, at);
    if (result == kNoError && sameLength && at != aside.Length) result = kFileNotFound;
    if (result == kNoError) result = MovePointer(dosHandle, 0x4200, aside.Place, at);
    if (result != kNoError) {
        ForgetWriter(dosHandle);
        CloseDosHandle(dosHandle);
    }
    return result;
}

}  // namespace dos
