// The interrupt vectors ORVANE.COM takes over. The 19 that it keeps are saved when it
// starts; four get handlers of its own (divide error, Ctrl-Break, Ctrl-C, critical error). Around
// every child program the two sets change places, so that the child finds the system's
// own vectors, and whichever way the run ends the system's set is put back.

#include "platform/dos/dos_interrupts.h"

#include "platform/common/failure_texts.h"
#include "platform/dos/dos_common.h"

extern "C" {
void CriticalErrorHandler();
void BreakHandler();
void DivideErrorHandler();
// Set by BreakHandler: a stop was requested.
volatile uint8_t StopRequest = 0;
[[noreturn]] void StopOnDivideError(uint32_t offset, uint32_t segment);
}

namespace dos {

namespace {

constexpr uint8_t kKeptVectors[] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};
constexpr int kVectorCount = sizeof kKeptVectors;

struct Vector {
    uint16_t offset;
    uint16_t segment;
};

// The set that is not installed: the system's while the program runs, the program's
// own while a child runs.
Vector stored[kVectorCount];
bool taken = false;
bool swapped = false;

constexpr uint8_t kDivideErrorExit = 200;  // the run-time error number of a division by zero

Vector ReadVector(uint8_t number) {
    Vector vector;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(vector.segment), "=b"(vector.offset)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory");
    return vector;
}

void WriteVector(uint8_t number, Vector vector) {
    asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | number)), "r"(vector.segment), "d"(vector.offset)
                 : "memory");
}

void Install(uint8_t number, void (*handler)()) { WriteVector(number, {OffsetOf(reinterpret_cast<const void*>(handler)), ProgramSegment()}); }

void RestoreSystemVectors() {
    if (!taken) return;
    if (!swapped) {
        for (int i = 0; i < kVectorCount; ++i) WriteVector(kKeptVectors[i], stored[i]);
    }
    taken = false;
}

}  // namespace

void TakeOverVectors() {
    for (int i = 0; i < kVectorCount; ++i) stored[i] = ReadVector(kKeptVectors[i]);
    taken = true;
    Install(0x00, DivideErrorHandler);
    Install(0x1B, BreakHandler);
    Install(0x23, BreakHandler);
    Install(0x24, CriticalErrorHandler);
}

void SwapVectors() {
    if (!taken) return;
    for (int i = 0; i < kVectorCount; ++i) {
        Vector installed = ReadVector(kKeptVectors[i]);
        WriteVector(kKeptVectors[i], stored[i]);
        stored[i] = installed;
    }
    swapped = !swapped;
}

bool StopWasRequested() { return StopRequest != 0; }

void NoteStopRequest() { StopRequest = 1; }

// Whichever way the run ends, through here.
void EndProgram(uint8_t exitCode) {
    RestoreSystemVectors();
    ReleaseDosIndexBlock();
    DosRegisters registers;
    registers.ax = static_cast<uint16_t>(0x4C00 | exitCode);
    CallDos(registers);
    __builtin_unreachable();
}

}  // namespace dos

void StopOnDivideError(uint32_t offset, uint32_t segment) {
    Text report =
        CodeLocationReport(dos::kDivideErrorExit, static_cast<uint16_t>(segment), static_cast<uint16_t>(offset));
    Append(report, "\r\n");
    dos::WriteToConsole(report.bytes, report.length);
    dos::EndProgram(dos::kDivideErrorExit);
}
