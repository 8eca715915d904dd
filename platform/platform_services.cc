#include "platform/platform_services.h"

PlatformServices::PlatformServices(SystemBinding& binding) : binding_(binding) {
    console_.bound = true;
    console_.state = FileState::Writing;
    console_.handle = binding_.ConsoleHandle();
    console_.device = true;
    TakeReadBlocks();
}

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
    CopyToZ(program, programZ);
    CopyToZ(tail, tailZ);
    ++programStarts_;
    lastSystemError_ = binding_.RunProgram(programZ, tailZ);
}

void PlatformServices::CheckIoStatus() {
    if (ioStatus_ == kNoError) return;
    int32_t status = ioStatus_;
    CloseAllOpenFiles();
    binding_.TerminateProcess(binding_.ReportCheckedFailure(status));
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

void PlatformServices::CloseFileChecked(TextFile& file) {
    CloseFile(file);
    CheckIoStatus();
}

Text PlatformServices::ArgumentAt(int n) { return binding_.ArgumentAt(n); }

void PlatformServices::ConsoleWriteLine(const Text& text) { WriteLine(console_, text); }

void PlatformServices::TerminateProgram(int exitCode) {
    CloseAllOpenFiles();
    binding_.TerminateProcess(exitCode);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

Text PlatformServices::Banner() { return binding_.Banner(); }

bool PlatformServices::NamesAreCaseSensitive() { return binding_.NamesAreCaseSensitive(); }

void PlatformServices::SetStatusTitle(const Text& title) { binding_.SetStatusTitle(title); }
