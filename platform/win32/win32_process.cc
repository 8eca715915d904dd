// The Windows binding's system facts, clock, program start, command line, console title
// and end of run.

#include "platform/common/command_words.h"
#include "platform/common/spare_memory.h"
#include "platform/error_codes.h"
#include "platform/win32/win32_binding.h"
#include "platform/win32/win32_common.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32 {

namespace {

// cmd.exe, which starts a .bat or .cmd hatch program, parses its command line once
// more: & and | start commands of their own, % expands variables, ^ escapes, < and >
// redirect, and ; , = split words as a blank does.
constexpr char kCmdSpecialBytes[] = "&|<>^%;,=";

// A double quote, the program, a double quote, one blank and the tail, which may be
// empty: the child always finds the blank.
int BuildCommandLine(const char* program, const char* tail, char* line) {
    int at = 0;
    line[at++] = '"';
    for (int i = 0; program[i] != 0; ++i) line[at++] = program[i];
    line[at++] = '"';
    line[at++] = ' ';
    for (int i = 0; tail[i] != 0; ++i) line[at++] = tail[i];
    line[at] = 0;
    return at;
}

// Word 0 is the program's own name.
bool FindArgument(int n, Text& word, uint32_t& length) {
    if (n < 0) return false;
    const char* at = GetCommandLineA();
    for (int i = 0; i <= n; ++i) {
        if (!NextCommandWord(at, word, length)) return false;
    }
    return true;
}

namespace {
SpareMemory spareMemory;  // at namespace scope: zero-filled storage

volatile LONG stopRequested = 0;

// The system runs it on a thread of its own for each console control event. Ctrl+C and
// Ctrl+Break are only noted. After the close, logoff and shutdown events the system ends
// the process once the handler returns, so it never returns: the run finishes its work
// and ends the process, this thread with it, unless the system ends it first.
BOOL WINAPI NoteStop(DWORD event) {
    InterlockedExchange(&stopRequested, 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    for (;;) Sleep(INFINITE);
}
}  // namespace

SystemFacts Win32Facts() {
    SystemFacts facts;
    facts.SystemTag = "Win";
    facts.ReplacesInOneStep = true;
    facts.InterpreterSpecialBytes = kCmdSpecialBytes;
    // The report names the failure; the exit code only says that the run failed.
    facts.ExitAfterFailure = FailureExit::One;
    spareMemory.GiveTo(facts);
    return facts;
}

}  // namespace

// A handler of its own, not the one that ignores Ctrl+C: that one a hatch program would
// inherit.
Win32Binding::Win32Binding() : SystemBinding(Win32Facts()) {
    SaveConsoleTitle();
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

ClockReading Win32Binding::ReadClock() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek},
            {now.wHour, now.wMinute, now.wSecond, static_cast<uint16_t>(now.wMilliseconds / 10)}};
}

// The program name goes to CreateProcessA as the application name, so no search path is
// applied and no extension added; a .bat or .cmd runs through cmd.exe. It and the command
// line go in the ANSI code page. The child inherits the console, the environment and
// the current directory.
int32_t Win32Binding::RunProgram(const char* oemProgram, const char* tail, ProgramOutcome& outcome) {
    char commandLine[2 * kTextCapacity + 8];
    BuildCommandLine(oemProgram, tail, commandLine);
    OemToCharA(commandLine, commandLine);  // converts in place
    char program[kTextCapacity + 1];
    if (!AnsiName(oemProgram, program)) return kNameNotTaken;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(program, commandLine, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &child)) {
        return LastError();
    }
    ::CloseHandle(child.hThread);
    // A child that cannot be waited for (Wine starting a program of the host) has an
    // unknown outcome: it counts as not started, so nothing is erased on its account.
    int32_t result = kNoError;
    DWORD code = 0;
    if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0) result = LastError();
    if (result == kNoError && !GetExitCodeProcess(child.hProcess, &code)) result = LastError();
    ::CloseHandle(child.hProcess);
    outcome.EndedBySignal = false;
    outcome.Code = code;  // an NTSTATUS such as C0000005h stays unsigned
    return result;
}

bool Win32Binding::TakesNameAsWritten(const Text& name) {
    char oem[kTextCapacity + 1];
    char ansi[kTextCapacity + 1];
    return CopyToZ(name, oem) && AnsiName(oem, ansi);
}

bool Win32Binding::CommandFits(const char* program, const char* tail) {
    return Length(program) <= kTextCapacity && Length(tail) <= kTextCapacity;
}

// Position 0 is the program's own name, the first word of the command line.
Text Win32Binding::ArgumentAt(int n) {
    Text word;
    uint32_t length = 0;
    if (!FindArgument(n, word, length)) return Text();
    // The logic's texts are OEM text, the names in it among them.
    char ansi[kTextCapacity + 1];
    CopyToZ(word, ansi);
    char oem[kTextCapacity + 1];
    OemName(ansi, oem);
    return Text(oem);
}

int32_t Win32Binding::ArgumentLength(int n) {
    Text word;
    uint32_t length = 0;
    return FindArgument(n, word, length) ? static_cast<int32_t>(length) : -1;
}

bool Win32Binding::StopRequested() { return stopRequested != 0; }

void Win32Binding::TerminateProcess(int exitCode) {
    RestoreConsoleTitle();
    ExitProcess(static_cast<UINT>(exitCode));
}

// The console title

// The window is found by the console's title and its own title saved; every status
// line then sets that window's title, and the end of the program puts it back. Without
// a console, or with no window of that title, the calls change nothing visible.
void Win32Binding::SaveConsoleTitle() {
    char buffer[kTitleBufferSize] = {};
    // Without a console there is no title to look for (an empty one would find any
    // window without a title).
    HWND window = GetConsoleTitleA(buffer, kTitleBufferSize) != 0 ? FindWindowA(nullptr, buffer) : nullptr;
    consoleWindow_ = reinterpret_cast<intptr_t>(window);
    buffer[0] = 0;
    if (window != nullptr) GetWindowTextA(window, buffer, kTitleBufferSize);
    for (int i = 0; i < kTitleBufferSize; ++i) savedTitle_[i] = buffer[i];
    savedTitle_[kTitleBufferSize - 1] = 0;
    titleSaved_ = true;
}

void Win32Binding::SetStatusTitle(const Text& title) {
    char zeroTerminated[kTextCapacity + 1];
    CopyToZ(title, zeroTerminated);
    SetWindowTextA(reinterpret_cast<HWND>(consoleWindow_), zeroTerminated);
}

// Once only, whichever way the program ends.
void Win32Binding::RestoreConsoleTitle() {
    if (!titleSaved_) return;
    titleSaved_ = false;
    SetWindowTextA(reinterpret_cast<HWND>(consoleWindow_), savedTitle_);
}


}  // namespace win32
