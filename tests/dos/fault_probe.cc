// A DOS test program that meets, under DOSBox, the faults an unattended run may meet,
// with the DOS binding's own handlers in place. Its one argument says which:
//   24  raises the critical-error interrupt, as DOS does for a failing disk, allowing
//       every answer: it ends with the answer the handler gave (3 is "fail").
//   23  raises the Ctrl-C interrupt, as DOS does on Ctrl-C, twice: the handler notes a
//       stop request and the program goes on; it ends with 10 when the binding says a
//       stop was requested (else 2).
//   1B  the same with the Ctrl-Break interrupt, as the BIOS raises it.
//   0   divides by zero: the handler reports the place and ends with 200.
//   M   writes the size of the memory block DOS gave it, "Memory: N bytes": a .COM gets
//       the largest free block, so as a hatch program it shows what a child is left.
//   V   takes over nothing and writes the vectors 00h, 23h and 24h as SSSS:OOOO, so
//       that runs before and after the others show whether the system's are back.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/dos/dos_interrupts.h"
#include "platform/text.h"

using namespace dos;  // a test program on the DOS binding itself

namespace {

// Read before the binding takes over anything.
Text FirstArgument() {
    Text word;
    uint8_t length = FarByte(ProgramSegment(), 0x80);
    for (uint16_t at = 0x81; at < 0x81 + length; ++at) {
        uint8_t byte = FarByte(ProgramSegment(), at);
        if (byte > ' ') AppendByte(word, static_cast<char>(byte));
        else if (!word.IsEmpty()) break;
    }
    return word;
}

void AppendHex(Text& text, uint16_t value) {
    const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) AppendByte(text, digits[(value >> shift) & 0xF]);
}

void WriteMemory() {
    uint16_t end = static_cast<uint16_t>(FarByte(ProgramSegment(), 2) | FarByte(ProgramSegment(), 3) << 8);
    Text line = "Memory: ";
    AppendDecimal(line, (static_cast<int64_t>(end) - ProgramSegment()) * 16);
    Append(line, " bytes\r\n");
    WriteToConsole(line.bytes, line.length);
}

void WriteVectors() {
    Text line;
    const uint8_t vectors[] = {0x00, 0x23, 0x24};
    for (uint8_t number : vectors) {
        uint16_t segment = 0;
        uint16_t offset = 0;
        asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                     : "=r"(segment), "=b"(offset)
                     : "a"(static_cast<uint16_t>(0x3500 | number))
                     : "memory");
        AppendHex(line, segment);
        AppendByte(line, ':');
        AppendHex(line, offset);
        AppendByte(line, ' ');
    }
    Append(line, "\r\n");
    WriteToConsole(line.bytes, line.length);
}

// AH: a disk error while writing, with fail, retry and ignore allowed; DI: drive not ready.
uint8_t RaiseCriticalError() {
    uint16_t answer = 0x3800;
    asm volatile("int $0x24" : "+a"(answer) : "D"(static_cast<uint16_t>(0x0002)) : "memory");
    return static_cast<uint8_t>(answer);
}

volatile uint16_t divisor = 0;

}  // namespace

extern "C" [[noreturn]] void DosMain() {
    Text which = FirstArgument();
    if (Equals(which, "V")) {
        WriteVectors();
        EndProgram(0);
    }
    if (Equals(which, "M")) {
        WriteMemory();
        EndProgram(0);
    }
    static DosBinding binding;
    if (Equals(which, "24")) binding.TerminateProcess(RaiseCriticalError());
    if (Equals(which, "23")) {
        asm volatile("int $0x23\n\tint $0x23" ::: "memory");
        binding.TerminateProcess(binding.StopRequested() ? 10 : 2);
    }
    if (Equals(which, "1B")) {
        asm volatile("int $0x1b\n\tint $0x1b" ::: "memory");
        binding.TerminateProcess(binding.StopRequested() ? 10 : 2);
    }
    if (Equals(which, "0")) {
        uint16_t quotient;
        asm volatile("divw %w1" : "=a"(quotient) : "rm"(divisor), "a"(static_cast<uint16_t>(1)), "d"(static_cast<uint16_t>(0)));
        binding.TerminateProcess(quotient);
    }
    WriteToConsole("PROBE: 24, 23, 1B, 0, M or V\r\n", 30);
    binding.TerminateProcess(2);
}
