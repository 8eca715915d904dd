// A binding for unit tests: the real POSIX binding underneath, in a fresh temporary
// folder, with a clock the test sets, a captured console, recorded program starts and
// arguments the test gives. A test can also make the n-th file operation fail.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform_services.h"
#include "platform/posix/posix_binding.h"

struct ProgramStart {
    std::string program;
    std::string tail;
};

class TestBinding : public SystemBinding {
public:
    TestBinding();

    // The clock: date and time of every reading until changed.
    void SetClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    // Result that RunProgram gives, and how the program ended; it is not started.
    void SetProgramResult(int32_t result, ProgramOutcome outcome = {}) {
        programResult_ = result;
        programOutcome_ = outcome;
    }
    // Program names and tails up to these lengths fit, as on DOS (79, 126); 0 and 0 give
    // this machine's limits back.
    void SetCommandLimits(size_t program, size_t tail) {
        programMost_ = program;
        tailMost_ = tail;
    }
    // The bytes the system's command interpreter would read as its own.
    void SetInterpreterSpecialBytes(std::string bytes) { specialBytes_ = std::move(bytes); }
    // Runs in place of the hatch program at every start.
    void OnProgramStart(std::function<void()> action) { onStart_ = std::move(action); }
    // Runs before every open, with the name being opened.
    void OnFileOpen(std::function<void(const std::string&)> action) { onOpen_ = std::move(action); }
    // Every erase fails with this error (0: erases work).
    void FailErases(int32_t error) { deleteError_ = error; }
    // As on the systems whose names are upper case and compared without regard to it.
    void SetCaseSensitive(bool caseSensitive) { caseSensitive_ = caseSensitive; }
    // The n-th file operation from now (1 = the next) fails with the given error.
    void FailFileOperation(int n, int32_t error) { failAt_ = fileOperations_ + n; failWith_ = error; }
    int FileOperations() const { return fileOperations_; }
    // The operation that failed, with the name of its file: "WriteBytes hatch.log".
    const std::string& FailedOperation() const { return failedOperation_; }
    // Console lines go to the real standard output instead of being captured.
    void PassConsoleThrough() { consoleThrough_ = true; }
    // Captured console lines go to standard error as well, where a death test reads.
    void ConsoleToStandardError() { consoleToStandardError_ = true; }
    // At the end of the run, writes the count of file operations and the failed one there.
    void ReportEndTo(const std::string& path) { endReport_ = path; }
    // Makes replacing orvane.tmp meet another file system, as when it lies elsewhere.
    void ReplaceWorkFileAcrossDevices() { acrossDevices_ = true; }

    const std::string& Console() const { return console_; }
    std::vector<std::string> ConsoleLines() const;  // without their CR LF
    const std::vector<ProgramStart>& Starts() const { return starts_; }
    const std::vector<std::string>& Titles() const { return titles_; }

    int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) override;
    int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) override;
    int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override;
    int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) override;
    int32_t TruncateAtPosition(FileHandle handle) override;
    int32_t SyncToDisk(FileHandle handle) override;
    int32_t CloseHandle(FileHandle handle) override;
    int32_t EraseName(const char* name) override;
    int32_t RenameFile(const char* from, const char* to) override;
    int32_t ReplaceName(const char* from, const char* to) override;
    FileHandle ConsoleHandle() override { return consoleThrough_ ? posix_.ConsoleHandle() : kConsole; }
    bool IsDevice(FileHandle handle) override { return handle == kConsole || posix_.IsDevice(handle); }

    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override {
        return posix_.FindFirst(pattern, search, entry);
    }
    int32_t FindNext(SearchHandle& search, RawEntry& entry) override { return posix_.FindNext(search, entry); }
    void FindClose(SearchHandle& search) override { posix_.FindClose(search); }

    ClockReading ReadClock() override { return clock_; }
    int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) override;
    bool CommandFits(const char* program, const char* tail) override;
    const char* InterpreterSpecialBytes() override { return specialBytes_.c_str(); }
    int32_t LockRun(const char* name) override { return posix_.LockRun(name); }
    bool SameFile(const char* a, const char* b) override { return posix_.SameFile(a, b); }
    Text ArgumentAt(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;

    const char* Banner() override { return "Orvane {test}"; }
    bool ReplacesInOneStep() override { return true; }
    bool NamesAreCaseSensitive() override { return caseSensitive_; }
    void SetStatusTitle(const Text& title) override { titles_.emplace_back(title.bytes, title.length); }
    int FailureExitCode(int32_t status) override { return posix_.FailureExitCode(status); }

private:
    static constexpr FileHandle kConsole = -100;
    bool Faulted(const char* operation, const std::string& name);
    std::string NameOf(FileHandle handle);

    PosixBinding posix_;
    ClockReading clock_{};
    std::vector<std::string> arguments_;
    int32_t programResult_ = 0;
    ProgramOutcome programOutcome_;
    size_t programMost_ = 0;
    size_t tailMost_ = 0;
    std::string specialBytes_;
    bool caseSensitive_ = true;
    std::function<void()> onStart_;
    std::function<void(const std::string&)> onOpen_;
    int32_t deleteError_ = 0;
    bool consoleThrough_ = false;
    bool consoleToStandardError_ = false;
    bool acrossDevices_ = false;
    std::string endReport_;
    std::string failedOperation_;
    std::map<FileHandle, std::string> names_;
    int fileOperations_ = 0;
    int failAt_ = 0;
    int32_t failWith_ = 0;
    std::string console_;
    std::vector<ProgramStart> starts_;
    std::vector<std::string> titles_;
};

// A fresh temporary folder as the current directory for each test.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void WriteFile(const std::string& name, const std::string& content);
    static std::string ReadFile(const std::string& name);
    static bool Exists(const std::string& name);

    std::string folder_;
    std::string previous_;
};

// Text from a std::string, for tests.
Text T(const std::string& s);
std::string S(const Text& t);
