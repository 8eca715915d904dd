// The OS/2 binding's system facts, clock, program start, command line and end of run.

#include "platform/common/command_words.h"
#include "platform/common/interpreter_command.h"
#include "platform/common/spare_memory.h"
#include "platform/error_codes.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/os2_binding.h"
#include "platform/os2/os2_common.h"

namespace os2 {

namespace {

// DosExecPgm starts programs only; a .CMD file is run by the command interpreter.
bool IsBatchFile(const char* program) { return HasExtension(program, ".CMD"); }

const char* CommandInterpreter() {
    const char* named = EnvironmentValue("COMSPEC");
    return named != nullptr && named[0] != 0 ? named : "CMD.EXE";
}

// The argument string of DosExecPgm: the name, a zero, the tail and two zeros; no blank
// goes in front of the tail. `out` holds 2 * kTextCapacity + 3 bytes.
void BuildArguments(const char* name, const char* tail, char* out) {
    int at = 0;
    for (int i = 0; name[i] != 0; ++i) out[at++] = name[i];
    out[at++] = 0;
    for (int i = 0; tail[i] != 0; ++i) out[at++] = tail[i];
    out[at++] = 0;
    out[at] = 0;
}

const char* CommandLine() {
    PTIB thread = nullptr;
    PPIB process = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != NO_ERROR || process->pib_pchcmd == nullptr) return "\0";
    return process->pib_pchcmd;
}

// The command line is the program's name, a zero byte and the arguments.
bool FindArgument(int n, Text& word, uint32_t& length) {
    const char* name = CommandLine();
    if (n < 0) return false;
    length = Length(name);
    if (n == 0) {
        word = Text(name);
        return true;
    }
    const char* at = name + length + 1;
    for (int i = 1; NextCommandWord(at, word, length); ++i) {
        if (i == n) return true;
    }
    return false;
}

namespace {
SpareMemory spareMemory;  // at namespace scope: zero-filled storage

volatile ULONG stopRequested = 0;

// Thread 1's handler of the signal exceptions: Ctrl+C, Ctrl+Break and a kill are noted as
// a stop request, and the thread goes on where it was; any other exception is for the
// next handler.
ULONG APIENTRY NoteStop(PEXCEPTIONREPORTRECORD report, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD, PVOID) {
    if (report->ExceptionNum != XCPT_SIGNAL) return XCPT_CONTINUE_SEARCH;
    ULONG signal = report->ExceptionInfo[0];
    if (signal != XCPT_SIGNAL_INTR && signal != XCPT_SIGNAL_BREAK && signal != XCPT_SIGNAL_KILLPROC) {
        return XCPT_CONTINUE_SEARCH;
    }
    stopRequested = 1;
    DosAcknowledgeSignalException(signal);
    return XCPT_CONTINUE_EXECUTION;
}
}  // namespace

SystemFacts Os2Facts() {
    SystemFacts facts;
    facts.SystemTag = "OS2";  // FAT and HPFS ignore letter case; a move never replaces
    // What CMD.EXE takes as its own in a command, and where it splits a batch file's
    // arguments; HPFS names may hold any of them.
    facts.InterpreterSpecialBytes = "&|<>^%;,=";
    // An unhandled I/O failure ends an OS/2 program with exit code 1, whatever the status.
    facts.ExitAfterFailure = FailureExit::One;
    spareMemory.GiveTo(facts);
    return facts;
}

}  // namespace

// A program of a text session gets Ctrl+C and Ctrl+Break only as its session's signal
// focus; a kill comes either way.
Os2Binding::Os2Binding() : SystemBinding(Os2Facts()) {
    static_assert(sizeof stopHandler_ == sizeof(EXCEPTIONREGISTRATIONRECORD), "one link of the chain");
    auto* link = reinterpret_cast<PEXCEPTIONREGISTRATIONRECORD>(&stopHandler_);
    link->ExceptionHandler = NoteStop;
    DosSetExceptionHandler(link);
    ULONG times = 0;
    DosSetSignalExceptionFocus(SIG_SETFOCUS, &times);
}

ClockReading Os2Binding::ReadClock() {
    DATETIME now;
    DosGetDateTime(&now);
    return {{now.year, now.month, now.day, now.weekday}, {now.hours, now.minutes, now.seconds, now.hundredths}};
}

// The child inherits this program's environment (pEnv 0) and its open handles. A .CMD
// file starts as "/C " + its name + " " + the tail through the command interpreter.
int32_t Os2Binding::RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) {
    const char* started = program;
    Text interpreterTail;
    char interpreterTailZ[kTextCapacity + 1];
    if (IsBatchFile(program)) {
        // Never started cut: the logic asks CommandFits first.
        if (!InterpreterTail(program, tail, interpreterTail)) return ErrorFrom(ERROR_BUFFER_OVERFLOW);
        CopyToZ(interpreterTail, interpreterTailZ);
        started = CommandInterpreter();
        tail = interpreterTailZ;
    }
    if (Length(started) > kTextCapacity || Length(tail) > kTextCapacity) return ErrorFrom(ERROR_BUFFER_OVERFLOW);
    char arguments[2 * kTextCapacity + 3];
    BuildArguments(started, tail, arguments);
    char failingModule[260];
    RESULTCODES codes = {0, 0};
    APIRET rc = DosExecPgm(failingModule, sizeof failingModule, EXEC_SYNC, arguments, nullptr, &codes, started);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    // A hard error, a trap, an exception or a kill ended it: no result code of its own.
    outcome.EndedBySignal = codes.codeTerminate != TC_EXIT;
    outcome.Code = outcome.EndedBySignal ? codes.codeTerminate : codes.codeResult;
    return kNoError;
}

bool Os2Binding::CommandFits(const char* program, const char* tail) {
    if (!IsBatchFile(program)) return Length(program) <= kTextCapacity && Length(tail) <= kTextCapacity;
    Text interpreterTail;
    return Length(CommandInterpreter()) <= kTextCapacity && InterpreterTail(program, tail, interpreterTail);
}

// The command line that DosGetInfoBlocks gives is the program name, a zero and the
// arguments; the name is argument 0.
Text Os2Binding::ArgumentAt(int n) {
    Text word;
    uint32_t length = 0;
    return FindArgument(n, word, length) ? word : Text();
}

int32_t Os2Binding::ArgumentLength(int n) {
    Text word;
    uint32_t length = 0;
    return FindArgument(n, word, length) ? static_cast<int32_t>(length) : -1;
}

Os2Binding::~Os2Binding() { DosUnsetExceptionHandler(reinterpret_cast<PEXCEPTIONREGISTRATIONRECORD>(&stopHandler_)); }

bool Os2Binding::StopRequested() { return stopRequested != 0; }

// The link lies in a frame that the process leaves here.
void Os2Binding::TerminateProcess(int exitCode) {
    DosUnsetExceptionHandler(reinterpret_cast<PEXCEPTIONREGISTRATIONRECORD>(&stopHandler_));
    DosExit(EXIT_PROCESS, static_cast<ULONG>(exitCode));
    __builtin_unreachable();  // DosExit does not come back
}

}  // namespace os2
