// Appending on DOS. DOS has no appending mode, and each open of a file keeps its own idea
// of the file's size: what another handle or a hatch program wrote is seen only by a
// handle opened after that one was closed. So a file opened to append is opened anew
// around every write, under the same handle number: before it, to find the end as it
// is now, and after it, so that what was written is in the file for everyone else.

#include "platform/dos/dos_common.h"

namespace {

struct AppendFile {
    bool used;
    uint16_t handle;
    char name[kLongestDosName + 1];
};

AppendFile appendFiles[4];  // the log, and a little more

AppendFile* AppendFileOf(uint16_t handle) {
    for (AppendFile& file : appendFiles) {
        if (file.used && file.handle == handle) return &file;
    }
    return nullptr;
}

}  // namespace

// Without a free place the handle still appends, only without seeing other writers.
void RememberAppendHandle(uint16_t handle, const char* name) {
    for (AppendFile& file : appendFiles) {
        if (file.used) continue;
        file.used = true;
        file.handle = handle;
        for (int i = 0; (file.name[i] = name[i]) != 0; ++i) {
        }
        return;
    }
}

void ForgetAppendHandle(uint16_t handle) {
    AppendFile* file = AppendFileOf(handle);
    if (file != nullptr) file->used = false;
}

bool IsAppendHandle(uint16_t handle) { return AppendFileOf(handle) != nullptr; }

// Closing puts what the handle wrote into the file; the new open takes the old number,
// through 46h (force duplicate) where DOS gave it another, so the caller's handle stays
// what it was.
int32_t ReopenAppendHandle(uint16_t handle) {
    const AppendFile* file = AppendFileOf(handle);
    if (file == nullptr) return 0;
    CloseDosHandle(handle);
    DosRegisters registers;
    int32_t result = CallWithName(0x3D82, file->name, registers);  // no-inherit, as OpenFile
    if (result != 0) return result;
    uint16_t fresh = registers.ax;
    if (fresh == handle) return 0;  // DOS gave back the lowest free number, the old one
    registers = DosRegisters();
    registers.ax = 0x4600;
    registers.bx = fresh;
    registers.cx = handle;
    result = DosResult(registers);
    CloseDosHandle(fresh);
    return result;
}
