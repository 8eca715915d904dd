#include "platform/platform_services.h"

#include "platform/failure_texts.h"

PlatformServices::PlatformServices(SystemBinding& binding) : binding_(binding), console_(binding.ConsoleHandle()) {}

CalendarDate PlatformServices::CurrentDate() {
    ClockReading clock = binding_.ReadClock();
    CalendarDate date;
    date.Year = clock.Year;
    date.Month = clock.Month;
    date.Day = clock.Day;
    date.DayOfWeek = clock.DayOfWeek;
    return date;
}

TimeOfDay PlatformServices::CurrentTime() {
    ClockReading clock = binding_.ReadClock();
    TimeOfDay time;
    time.Hour = clock.Hour;
    time.Minute = clock.Minute;
    time.Second = clock.Second;
    time.Hundredths = clock.Hundredths;
    return time;
}

void PlatformServices::SwapInterruptVectors() { binding_.SwapInterruptVectors(); }

// Buffered output of open files stays where it is: the child sees the files as far as
// they were written out.
void PlatformServices::RunProgram(const Text& program, const Text& tail) {
    char programZ[kTextCapacity + 1];
    char tailZ[kTextCapacity + 1];
    bool named = CopyToZ(program, programZ);
    CopyToZ(tail, tailZ);
    lastOutcome_ = ProgramOutcome();
    lastSystemError_ = named ? binding_.RunProgram(programZ, tailZ, lastOutcome_) : kFileNotFound;
}

bool PlatformServices::CommandFits(const Text& program, const Text& tail) {
    char programZ[kTextCapacity + 1];
    char tailZ[kTextCapacity + 1];
    CopyToZ(program, programZ);
    CopyToZ(tail, tailZ);
    return binding_.CommandFits(programZ, tailZ);
}

Text PlatformServices::InterpreterSpecialBytes() { return binding_.InterpreterSpecialBytes(); }

int32_t PlatformServices::LockRun(const Text& name) {
    char nameZ[kTextCapacity + 1];
    CopyToZ(name, nameZ);
    return binding_.LockRun(nameZ);
}

bool PlatformServices::SameFile(const Text& a, const Text& b) {
    char aZ[kTextCapacity + 1];
    char bZ[kTextCapacity + 1];
    return CopyToZ(a, aZ) && CopyToZ(b, bZ) && binding_.SameFile(aZ, bZ);
}

void PlatformServices::CheckIoStatus() {
    if (ioStatus_ == kNoError) return;
    EndWithReport(ioStatus_, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

// The report goes straight to the console: the status that ends the run would keep
// ConsoleWriteLine from writing it.
void PlatformServices::EndWithReport(int32_t status, uintptr_t location) {
    CloseAllOpenFiles();
    Text report = binding_.ReportsCodeLocation()
                      ? CodeLocationReport(status, binding_.CodeSegment(), static_cast<uint16_t>(location))
                      : NamedFailureReport(status);
    uint32_t written = 0;
    binding_.WriteBytes(console_, report.bytes, report.length, written);
    binding_.TerminateProcess(binding_.FailureExitCode(status));
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

Text PlatformServices::ReadLineChecked(TextFile& file) {
    Text line = ReadLine(file);
    CheckIoStatus();
    return line;
}

bool PlatformServices::AtEndOfFileChecked(TextFile& file) {
    bool atEnd = AtEndOfFile(file);
    CheckIoStatus();
    return atEnd;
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

// The log is the run's record and the console is best effort: a console that cannot be
// written (a full disk, a closed pipe) leaves no failure behind, and a failure pending
// from elsewhere does not silence it.
void PlatformServices::ConsoleWriteLine(const Text& text) {
    char line[kTextCapacity + 2];
    for (int i = 0; i < text.length; ++i) line[i] = text.bytes[i];
    line[text.length] = '\r';
    line[text.length + 1] = '\n';
    uint32_t written = 0;
    binding_.WriteBytes(console_, line, text.length + 2u, written);
}

void PlatformServices::TerminateProgram(int exitCode) {
    CloseAllOpenFiles();
    binding_.TerminateProcess(exitCode);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

Text PlatformServices::Banner() { return binding_.Banner(); }

bool PlatformServices::NamesAreCaseSensitive() { return binding_.NamesAreCaseSensitive(); }

void PlatformServices::SetStatusTitle(const Text& title) { binding_.SetStatusTitle(title); }
