// The DOS binding's system facts, clock, program start, command line and end of run.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/dos/dos_interrupts.h"
#include "platform/error_codes.h"
#include "platform/common/interpreter_command.h"

extern "C" char __scratch_start[], __scratch_end[];  // dos_com.ld

namespace dos {

namespace {

constexpr int kLongestTail = 126;          // the tail's length byte, its bytes and a CR fill 128
constexpr int32_t kInvalidParameter = 87;  // DOS: what a tail too long to pass would be
constexpr char kDefaultInterpreter[] = "C:\\COMMAND.COM";

// EXEC's parameter block: the environment (0: a copy of ours), then far pointers to the
// command tail and the two file control blocks.
struct ExecBlock {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t firstFcbOffset, firstFcbSegment;
    uint16_t secondFcbOffset, secondFcbSegment;
} __attribute__((packed));

constexpr int kFcbSize = 37;

// What a child is started with, on the stack of the start (and of the check) alone: the
// segment has no room to spare for it. A hatch program starts part way down the logic's
// deepest chain: the logic's frames there, these 300 bytes and the binding's own stay
// within the logic's budget of the stack (dos_com.ld), the rest left to the interrupts.
struct ChildStart {
    ExecBlock block;
    uint8_t tail[kLongestTail + 2];
    uint8_t firstFcb[kFcbSize];
    uint8_t secondFcb[kFcbSize];
    char interpreter[kLongestDosName + 1];
};

enum class ProgramKind : uint8_t { Image, Batch, Other };

// EXEC loads anything without the "MZ" mark as a .COM image and runs it, text included:
// only an .EXE (by its mark) and a .COM (by its name) are started as they are, a .BAT
// through the command interpreter, and nothing else at all.
int32_t KindOf(const char* program, ProgramKind& kind) {
    DosRegisters registers;
    int32_t result = CallWithName(0x3D00, program, registers);
    if (result != kNoError) return result;
    uint16_t handle = registers.ax;
    char mark[2] = {0, 0};
    registers = DosRegisters();
    registers.ax = 0x3F00;
    registers.bx = handle;
    registers.cx = 2;
    registers.dx = OffsetOf(mark);
    bool read = !CallDos(registers) && registers.ax == 2;
    CloseDosHandle(handle);
    bool marked = read && ((mark[0] == 'M' && mark[1] == 'Z') || (mark[0] == 'Z' && mark[1] == 'M'));
    if (marked || HasExtension(program, ".COM")) {
        kind = ProgramKind::Image;
    } else {
        kind = HasExtension(program, ".BAT") ? ProgramKind::Batch : ProgramKind::Other;
    }
    return kNoError;
}

// The interpreter named by COMSPEC in the program's environment, C:\COMMAND.COM when
// there is none. False when COMSPEC names one too long for DOS to start.
bool FindInterpreter(char (&interpreter)[kLongestDosName + 1]) {
    Variable comspec = EnvironmentValue("COMSPEC", interpreter, sizeof interpreter);
    if (comspec != Variable::Missing) return comspec == Variable::Found;
    for (int i = 0; i < static_cast<int>(sizeof kDefaultInterpreter); ++i) interpreter[i] = kDefaultInterpreter[i];
    return true;
}

// The tail as EXEC takes it: its length byte, its bytes and a CR, no blank put in front;
// for a batch file, " /C " + the batch file + a blank + its tail, as COMMAND.COM is asked
// to run one. False when that passes 126 bytes: a tail is never passed cut.
bool StoreTail(const char* program, const char* tail, bool batch, uint8_t* childTail) {
    const char* bytes = tail;
    int count = Length(tail);
    Text interpreterTail;
    if (batch) {
        if (!InterpreterTail(program, tail, interpreterTail)) return false;
        bytes = interpreterTail.bytes;
        count = interpreterTail.length;
    }
    int length = batch ? 1 + count : count;
    if (length > kLongestTail) return false;
    int at = 1;
    if (batch) childTail[at++] = ' ';
    for (int i = 0; i < count; ++i) childTail[at++] = static_cast<uint8_t>(bytes[i]);
    childTail[0] = static_cast<uint8_t>(length);
    childTail[at] = '\r';
    return true;
}

// Whether the program name, the interpreter of a batch file and the tail all reach DOS
// whole; the tail is then stored in `start` for EXEC.
bool PrepareCommand(const char* program, const char* tail, bool batch, ChildStart& start) {
    if (!FitsDosName(program)) return false;
    if (batch && !FindInterpreter(start.interpreter)) return false;
    return StoreTail(program, tail, batch, start.tail);
}

// 29h, as COMMAND.COM does for every program it starts: the first two words of the tail
// in the two file control blocks, leading separators skipped.
void ParseFileControlBlocks(ChildStart& start) {
    for (int i = 0; i < kFcbSize; ++i) start.firstFcb[i] = start.secondFcb[i] = 0;
    uint8_t* blocks[] = {start.firstFcb, start.secondFcb};
    uint16_t at = OffsetOf(start.tail + 1);
    for (uint8_t* fcb : blocks) {
        DosRegisters registers;
        registers.ax = 0x2901;
        registers.si = at;
        registers.di = OffsetOf(fcb);
        CallDos(registers);
        at = registers.si;
    }
}

// An argument is a run of bytes above blank: the n-th one's length, and where it starts
// in the tail, a copy of `size` bytes of the program segment prefix's (length byte,
// bytes, CR); -1 when the tail holds fewer than n.
int FindArgument(const uint8_t* tail, int size, int n, int& start) {
    int length = tail[0] < size - 1 ? tail[0] : size - 1;
    int at = 1;
    for (int found = 1; n >= 1; ++found) {
        while (at <= length && tail[at] <= ' ') ++at;
        if (at > length) break;
        start = at;
        while (at <= length && tail[at] > ' ') ++at;
        if (found == n) return at - start;
    }
    return -1;
}

SystemFacts DosFacts() {
    SystemFacts facts;
    facts.SystemTag = "DOS";  // names in any letter case, a rename that never replaces
    // COMMAND.COM, which starts a batch file, redirects at these.
    facts.InterpreterSpecialBytes = "<>|";
    facts.SetsFilesAsideForChildren = true;  // see SetAside in dos_append.cc
    // The status is the exit code, as DOS programs end; the report says where the program
    // stopped, in the program's own code segment.
    facts.ReportsCodeLocation = true;
    facts.CodeSegment = ProgramSegment();
    // What the program's segment has left above the stack, up to 8 KiB (dos_com.ld): it
    // stays with the program while a child runs, and every byte of it is a byte less for
    // the child. 8 KiB hold the three blocks of 1 KiB and the skip names of a section of
    // about 200 SKIP lines of 8.3 names; a larger section keeps where its names stand in
    // the configuration beyond the segment instead (dos_memory.cc).
    facts.ScratchArea = reinterpret_cast<uint8_t*>(__scratch_start);
    facts.ScratchSize = static_cast<uint32_t>(__scratch_end - __scratch_start);
    // A kilobyte a call reads a configuration of a few hundred lines in a few calls.
    facts.ReadBlockSize = 1024;
    return facts;
}

}  // namespace

DosBinding::DosBinding() : SystemBinding(DosFacts()) {
    for (int i = 0; i < kTailSize; ++i) commandTail_[i] = FarByte(ProgramSegment(), static_cast<uint16_t>(0x80 + i));
    TakeOverVectors();
}

ClockReading DosBinding::ReadClock() {
    ClockReading reading;
    DosRegisters registers;
    registers.ax = 0x2A00;  // CX year, DH month, DL day, AL weekday (0 Sunday)
    CallDos(registers);
    reading.Date.Year = registers.cx;
    reading.Date.Month = registers.dx >> 8;
    reading.Date.Day = registers.dx & 0xFF;
    reading.Date.DayOfWeek = registers.ax & 0xFF;
    registers = DosRegisters();
    registers.ax = 0x2C00;  // CH hour, CL minute, DH second, DL hundredths
    CallDos(registers);
    reading.Time.Hour = registers.cx >> 8;
    reading.Time.Minute = registers.cx & 0xFF;
    reading.Time.Second = registers.dx >> 8;
    reading.Time.Hundredths = registers.dx & 0xFF;
    return reading;
}

void DosBinding::SwapInterruptVectors() { SwapVectors(); }

// The memory above the program was given back at start, so EXEC has all of it.
int32_t DosBinding::RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) {
    ProgramKind kind = ProgramKind::Other;
    int32_t result = KindOf(program, kind);
    if (result != kNoError) return result;
    if (kind == ProgramKind::Other) return kInvalidFormat;
    bool batch = kind == ProgramKind::Batch;
    ChildStart start;
    if (batch && !FindInterpreter(start.interpreter)) return kPathNotFound;
    if (!StoreTail(program, tail, batch, start.tail)) return kInvalidParameter;
    ParseFileControlBlocks(start);
    uint16_t segment = ProgramSegment();
    ExecBlock& block = start.block;
    block.environment = 0;
    block.tailOffset = OffsetOf(start.tail);
    block.firstFcbOffset = OffsetOf(start.firstFcb);
    block.secondFcbOffset = OffsetOf(start.secondFcb);
    block.tailSegment = block.firstFcbSegment = block.secondFcbSegment = segment;
    result = DosExec(batch ? start.interpreter : program, &block);
    if (result != kNoError) return result;
    DosRegisters registers;
    registers.ax = 0x4D00;  // AH how it ended (1 Ctrl-C, 2 critical error), AL its exit code
    CallDos(registers);
    uint8_t ending = registers.ax >> 8;
    outcome.EndedBySignal = ending == 1 || ending == 2;
    outcome.Code = outcome.EndedBySignal ? ending : (registers.ax & 0xFF);
    // The system's vectors were in place: a Ctrl-C or Ctrl-Break meant for the run
    // ended the hatch program instead.
    if (ending == 1) NoteStopRequest();
    return kNoError;
}

bool DosBinding::StopRequested() { return StopWasRequested(); }

bool DosBinding::CommandFits(const char* program, const char* tail) {
    ChildStart start;
    return PrepareCommand(program, tail, HasExtension(program, ".BAT"), start);
}

// Bytes up to 20h separate arguments; a double quote is a byte like any other.
Text DosBinding::ArgumentAt(int n) {
    Text argument;
    int start = 0;
    int length = FindArgument(commandTail_, kTailSize, n, start);
    if (length > 0) Assign(argument, reinterpret_cast<const char*>(commandTail_ + start), length);
    return argument;
}

int32_t DosBinding::ArgumentLength(int n) {
    int start = 0;
    return FindArgument(commandTail_, kTailSize, n, start);
}

void DosBinding::TerminateProcess(int exitCode) { EndProgram(static_cast<uint8_t>(exitCode)); }

}  // namespace dos
