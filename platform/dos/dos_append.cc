// Appending on DOS. DOS has no appending mode, and each open of a file keeps its own idea
// of the file's size: what another handle or a hatch program wrote is seen only by a
// handle opened after that one was closed. So a write to a file opened to append opens
// it anew by its name, under the same handle number, around the write: before it, to
// find the end as it is now, and after it, so that what was written is in the file for
// everyone else.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/error_codes.h"

namespace dos {

namespace {

// Closing puts what the handle wrote into the file; the new open takes the old number,
// through 46h (force duplicate) where DOS gave it another, so the caller's handle stays
// what it was.
int32_t Reopen(uint16_t handle, const char* name) {
    CloseDosHandle(handle);
    DosRegisters registers;
    int32_t result = CallWithName(0x3D82, name, registers);  // no-inherit, as OpenFile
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

}  // namespace dos
