// What the DOS binding's files share: the INT 21h call, the program's own segment,
// reading memory elsewhere, the environment, names and the console. The interrupt
// vectors and the end of the run are dos_interrupts.h's.
//
// ORVANE.COM lives in one segment: CS = DS = ES = SS throughout, so a pointer's low 16
// bits are its offset in that segment, which is what DOS is given.
#pragma once

#include <stdint.h>

namespace dos {

struct DosRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
    uint16_t di = 0;
};

// INT 21h with DS and ES at the program's segment. True when DOS set the carry flag:
// then AX holds the DOS error number, which is already one of the shared numbers.
bool CallDos(DosRegisters& registers);
// 0, or the error number in AX when the call failed.
int32_t DosResult(DosRegisters& registers);

inline uint16_t OffsetOf(const void* pointer) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer)); }
uint16_t ProgramSegment();
uint8_t FarByte(uint16_t segment, uint16_t offset);

// The value of the environment variable `name` (given in capitals, as DOS stores them),
// zero-terminated in `value` when it is found and fits there.
enum class Variable : uint8_t { Missing, Found, TooLong };
Variable EnvironmentValue(const char* name, char* value, int capacity);

// DOS takes names of at most 79 bytes; a longer one never reaches it cut.
constexpr int kLongestDosName = 79;
bool FitsDosName(const char* name);
// The call `function` with DS:DX at the name; 3 (path not found) for a name too long.
int32_t CallWithName(uint16_t function, const char* name, DosRegisters& registers);
void CloseDosHandle(uint16_t handle);
// 42h: `function` 4200h moves the pointer to `offset` from the start, 4201h from where it
// stands, 4202h from the end; `place` is where it stands then, from the start.
int32_t MovePointer(uint16_t handle, uint16_t function, uint32_t offset, uint32_t& place);

// Writes the bytes to standard output.
void WriteToConsole(const char* bytes, uint16_t count);

// Files created to be written, committed before they are opened again to be read (see
// dos_writers.cc).
void RememberWriter(uint16_t handle, const char* name);
void ForgetWriter(uint16_t handle);
void CommitWritersOf(const char* name);

// Gives the index memory's block back to DOS, when one is held (see dos_memory.cc).
void ReleaseDosIndexBlock();

}  // namespace dos

// In dos_start.S: EXEC of the program with the parameter block; 0 or the error number.
extern "C" int32_t DosExec(const char* program, const void* parameterBlock);
