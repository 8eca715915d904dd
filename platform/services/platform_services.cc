#include "platform/services/platform_services.h"

#include "platform/common/failure_texts.h"

namespace {

// A text as the system calls take it, for the length of one call. A text that holds a
// zero byte is not whole: the system would take the part before it alone.
struct ZeroTerminated {
    explicit ZeroTerminated(const Text& text) : whole(CopyToZ(text, bytes)) {}
    char bytes[kTextCapacity + 1];
    bool whole;
};

}  // namespace

PlatformServices::PlatformServices(SystemBinding& binding) : binding_(binding), console_(binding.ConsoleHandle()) {
    TakeReadBlocks();
}

CalendarDate PlatformServices::CurrentDate() { return binding_.ReadClock().Date; }

TimeOfDay PlatformServices::CurrentTime() { return binding_.ReadClock().Time; }

// Buffered output of open files stays where it is: the child sees the files as far as
// they were written out (the run log writes its lines out first, see hatch_command.cc).
// The files are set aside while the program's own interrupt handlers are in place, so
// that a failing disk comes back to the run as an error there too (DOS).
void PlatformServices::RunProgram(const Text& program, const Text& tail) {
    ZeroTerminated name(program);
    lastOutcome_ = ProgramOutcome();
    ++programStarts_;
    if (!name.whole) {
        lastSystemError_ = kFileNotFound;  // no file has a zero byte in its name
        return;
    }
    SetFilesAside(false);
    binding_.SwapInterruptVectors();
    lastSystemError_ = binding_.RunProgram(name.bytes, ZeroTerminated(tail).bytes, lastOutcome_);
    binding_.SwapInterruptVectors();
    SetFilesAside(true);
}

bool PlatformServices::CommandFits(const Text& program, const Text& tail) {
    return binding_.CommandFits(ZeroTerminated(program).bytes, ZeroTerminated(tail).bytes);
}

Text PlatformServices::InterpreterSpecialBytes() { return binding_.Facts().InterpreterSpecialBytes; }

int32_t PlatformServices::LockRun(const Text& name) { return binding_.LockRun(ZeroTerminated(name).bytes); }

bool PlatformServices::SameFile(const Text& a, const Text& b) {
    ZeroTerminated first(a);
    ZeroTerminated second(b);
    return first.whole && second.whole && binding_.SameFile(first.bytes, second.bytes);
}

bool PlatformServices::SameFullName(const Text& a, const Text& b) {
    ZeroTerminated first(a);
    ZeroTerminated second(b);
    return first.whole && second.whole && binding_.SameFullName(first.bytes, second.bytes);
}

void PlatformServices::WitnessFailures(FailureWitness witness, void* context) {
    witness_ = witness;
    witnessContext_ = context;
}

void PlatformServices::CheckIoStatus() {
    if (ioStatus_ == kNoError) return;
    EndWithReport(ioStatus_, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

// The report is the run's last console line, after the log has taken it as an error
// line (the witness) and every file is closed.
void PlatformServices::EndWithReport(int32_t status, uintptr_t location) {
    const SystemFacts& facts = binding_.Facts();
    Text report = facts.ReportsCodeLocation
                      ? CodeLocationReport(status, facts.CodeSegment, static_cast<uint16_t>(location))
                      : NamedFailureReport(status);
    FailureWitness witness = witness_;
    witness_ = nullptr;  // once: a failure of its own writes ends the run all the same
    if (witness != nullptr) {
        ioStatus_ = kNoError;
        witness(*this, witnessContext_, report);
    }
    ReleaseEverything();
    ConsoleWriteLine(report);
    binding_.TerminateProcess(::FailureExitCode(facts, status));
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

Text PlatformServices::ReadLineChecked(TextFile& file) {
    Text line = ReadLine(file);
    CheckIoStatus();
    return line;
}

bool PlatformServices::NextLineChecked(TextFile& file, Text& line) {
    bool read = NextLine(file, line);
    CheckIoStatus();
    return read;
}

void PlatformServices::WriteLineChecked(TextFile& file, const Text& text) {
    WriteLine(file, text);
    CheckIoStatus();
}

void PlatformServices::CopyLineChecked(TextFile& from, const Text& line, TextFile& to) {
    CopyLine(from, line, to);
    CheckIoStatus();
}

void PlatformServices::CloseFileChecked(TextFile& file) {
    CloseFile(file);
    CheckIoStatus();
}

Text PlatformServices::ArgumentAt(int n) { return binding_.ArgumentAt(n); }

int32_t PlatformServices::ArgumentLength(int n) { return binding_.ArgumentLength(n); }

// The log is the run's record and the console is best effort: a console that cannot be
// written (a full disk, a closed pipe) leaves no failure behind, and a failure pending
// from elsewhere does not silence it.
bool PlatformServices::ConsoleWriteLine(const Text& text) {
    char line[kTextCapacity + 2];
    uint32_t length = 0;
    for (; length < text.length; ++length) line[length] = text.bytes[length];
    for (const char* end = binding_.Facts().ConsoleLineEnd; *end != '\0'; ++end) line[length++] = *end;
    uint32_t written = 0;
    int32_t result = binding_.WriteBytes(console_, line, length, written);
    return result == kNoError && written == length;
}

void PlatformServices::TerminateProgram(int exitCode) {
    ReleaseEverything();
    binding_.TerminateProcess(exitCode);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

bool PlatformServices::HoldIndexWords(uint32_t count) {
    indexWordsHeld_ = binding_.HoldIndexWords(count);
    return indexWordsHeld_;
}

void PlatformServices::ReleaseIndexWords() {
    if (indexWordsHeld_) binding_.ReleaseIndexWords();
    indexWordsHeld_ = false;
}

// The text files first, then the copy held beside the configuration, which none of
// them is.
void PlatformServices::ReleaseEverything() {
    CloseAllOpenFiles();
    GiveBackReservedCopy();
    ReleaseIndexWords();
}

int PlatformServices::FailureExitCode(int32_t status) { return ::FailureExitCode(binding_.Facts(), status); }

Text PlatformServices::Banner() { return BannerOf(binding_.Facts()); }

bool PlatformServices::NamesAreCaseSensitive() { return binding_.Facts().NamesAreCaseSensitive; }

void PlatformServices::SetStatusTitle(const Text& title) { binding_.SetStatusTitle(title); }
