#include "platform/dos/dos_common.h"

#include "platform/error_codes.h"
#include "platform/text.h"

namespace dos {

bool CallDos(DosRegisters& registers) {
    bool failed;
    // The registers go in and come back in the same structure, answers replacing arguments. The
    // memory clobber keeps buffers that DOS reads or fills in step with what the compiler holds.
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                   "+d"(registers.dx), "+S"(registers.si), "+D"(registers.di)
                 :
                 : "memory");
    return failed;
}

int32_t DosResult(DosRegisters& registers) { return CallDos(registers) ? registers.ax : 0; }

uint16_t ProgramSegment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// FS is used by nothing else in the program.
uint8_t FarByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "b"(offset) : "memory");
    return value;
}

namespace {

constexpr uint16_t kEnvironmentField = 0x2C;  // PSP: segment of the program's environment

bool NamesVariable(uint16_t segment, uint16_t at, const char* name) {
    for (int i = 0; name[i] != 0; ++i) {
        if (FarByte(segment, static_cast<uint16_t>(at + i)) != static_cast<uint8_t>(name[i])) return false;
    }
    // The '=' must follow at once, so that PATH does not match PATHEXT=.
    return FarByte(segment, static_cast<uint16_t>(at + Length(name))) == '=';
}

}  // namespace

// The environment is a list of NAME=value strings, each ended by a zero byte, and the
// list by an empty one.
Variable EnvironmentValue(const char* name, char* value, int capacity) {
    // Low byte first: 34h, then 12h, give segment 1234h.
    uint16_t segment = static_cast<uint16_t>(FarByte(ProgramSegment(), kEnvironmentField) |
                                             FarByte(ProgramSegment(), kEnvironmentField + 1) << 8);
    uint16_t at = 0;
    while (segment != 0 && FarByte(segment, at) != 0) {
        if (NamesVariable(segment, at, name)) {
            at = static_cast<uint16_t>(at + Length(name) + 1);
            for (int length = 0;; ++length) {
                uint8_t byte = FarByte(segment, static_cast<uint16_t>(at + length));
                // One byte is kept for the zero: a capacity of 80 takes 79 bytes, and an 80th
                // gives TooLong with the value unterminated.
                if (length == capacity - 1 && byte != 0) return Variable::TooLong;
                value[length] = static_cast<char>(byte);
                if (byte == 0) return Variable::Found;
            }
        }
        while (FarByte(segment, at) != 0) ++at;
        // Past the string's zero; another zero here ends the list.
        ++at;
    }
    return Variable::Missing;
}

bool FitsDosName(const char* name) { return Length(name) <= kLongestDosName; }

int32_t CallWithName(uint16_t function, const char* name, DosRegisters& registers) {
    if (!FitsDosName(name)) return kPathNotFound;
    // Only AX and DX are set, so CX or DI filled by the caller, such as a rename's new name, reach
    // DOS unchanged.
    registers.ax = function;
    registers.dx = OffsetOf(name);
    return DosResult(registers);
}

void CloseDosHandle(uint16_t handle) {
    DosRegisters registers;
    registers.ax = 0x3E00;
    registers.bx = handle;
    CallDos(registers);
}

int32_t MovePointer(uint16_t handle, uint16_t function, uint32_t offset, uint32_t& place) {
    DosRegisters registers;
    registers.ax = function;
    registers.bx = handle;
    registers.cx = static_cast<uint16_t>(offset >> 16);
    registers.dx = static_cast<uint16_t>(offset);
    int32_t result = DosResult(registers);
    place = static_cast<uint32_t>(registers.dx) << 16 | registers.ax;
    return result;
}

void WriteToConsole(const char* bytes, uint16_t count) {
    DosRegisters registers;
    registers.ax = 0x4000;
    registers.bx = 1;
    registers.cx = count;
    registers.dx = OffsetOf(bytes);
    CallDos(registers);
}

}  // namespace dos
