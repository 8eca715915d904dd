// Files the program creates and writes. Each open of a file on DOS takes the file's size
// from its directory entry, which the handle that writes updates only when it is closed
// or committed: a second handle would read the file as it was created, empty. So a file
// being written is committed (68h) before the program opens it again to read it, as the
// run does when it compares its work file with the configuration.

#include "platform/dos/dos_common.h"
#include "platform/text.h"

namespace dos {

namespace {

struct Writer {
    bool used;
    uint16_t handle;
    char name[kLongestDosName + 1];
};

Writer writers[2];  // the work file, and a copy being made beside the configuration

bool SameName(const char* a, const char* b) {
    for (; UpperAscii(*a) == UpperAscii(*b); ++a, ++b) {
        if (*a == 0) return true;
    }
    return false;
}

}  // namespace

// Without a free place the file is only read as far as its directory entry says.
void RememberWriter(uint16_t handle, const char* name) {
    for (Writer& writer : writers) {
        if (writer.used) continue;
        writer.used = true;
        writer.handle = handle;
        for (int i = 0; (writer.name[i] = name[i]) != 0; ++i) {
        }
        return;
    }
}

void ForgetWriter(uint16_t handle) {
    for (Writer& writer : writers) {
        if (writer.used && writer.handle == handle) writer.used = false;
    }
}

// Before DOS 3.3 there is no commit (error 1): the reader then sees less, never more.
// DOSBox takes the commit for done and keeps what was written in its own buffer until
// the handle moves: a move by 0 bytes (4201h) puts it out there.
void CommitWritersOf(const char* name) {
    for (const Writer& writer : writers) {
        if (!writer.used || !SameName(writer.name, name)) continue;
        DosRegisters registers;
        registers.ax = 0x6800;
        registers.bx = writer.handle;
        CallDos(registers);
        registers = DosRegisters();
        registers.ax = 0x4201;
        registers.bx = writer.handle;
        CallDos(registers);
    }
}

}  // namespace dos
