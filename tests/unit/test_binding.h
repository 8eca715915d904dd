// A binding for unit tests: a decorator over any SystemBinding (this machine's, unless
// told otherwise), with the system facts of the one underneath but for the banner's tag,
// letter case and interpreter bytes, which the test sets; a clock the test sets, a
// captured console, recorded program starts that start nothing, arguments the test
// gives, a log of every file operation, and one fault rule.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/platform_services.h"
#include "run/command_line.h"

// The program the logic runs as in these tests.
constexpr Deliverable kTestProgram = {"orvane", "README", true};

struct ProgramStart {
    std::string program;
    std::string tail;
};

// Which calls a fault rule counts: every file operation, or one kind of them.
// The run lock counts as a file operation: taking it makes its file.
enum class FaultKind : uint8_t {
    AnyFileOperation, Open, Read, Write, Seek, Truncate, Sync, Close, Erase, Rename, Replace, Lock, Stamp, Reserve,
    Attributes
};

enum class FaultLasts : uint8_t { Once, FromThenOn };

// In the manner of SQLite's test VFS: from the moment the rule is set, the n-th call of
// its kind fails with `error` instead of reaching the binding underneath; a fault that
// lasts from then on fails every later call of that kind too, as a failing disk would,
// so that clean-up after a first failure meets a second one.
struct FaultRule {
    FaultKind kind = FaultKind::AnyFileOperation;
    int n = 0;  // 1 = the next call; 0 = no fault
    int32_t error = 0;
    FaultLasts lasts = FaultLasts::Once;
};

// The binding of the system the tests run on.
SystemBinding& HostBinding();

class TestBinding : public SystemBinding {
public:
    explicit TestBinding(SystemBinding& system = HostBinding());
    // Over another test binding: a decorator, never a copy.
    explicit TestBinding(TestBinding& below) : TestBinding(static_cast<SystemBinding&>(below)) {}
    TestBinding(const TestBinding&) = delete;
    TestBinding& operator=(const TestBinding&) = delete;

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
    void SetInterpreterSpecialBytes(std::string bytes) {
        specialBytes_ = std::move(bytes);
        facts_.InterpreterSpecialBytes = specialBytes_.c_str();
    }
    // Runs in place of the hatch program at every start.
    void OnProgramStart(std::function<void()> action) { onStart_ = std::move(action); }
    // A stop request comes, as the system's would (StopRequested is true from then on).
    void RequestStop() { stopRequested_ = true; }
    // Runs before every open, with the name being opened.
    void OnFileOpen(std::function<void(const std::string&)> action) { onOpen_ = std::move(action); }
    // As on the systems whose names are upper case and compared without regard to it.
    void SetCaseSensitive(bool caseSensitive) { facts_.NamesAreCaseSensitive = caseSensitive; }
    // The banner's system tag ("test" to begin with): a banner of another length moves
    // where the log's buffer first fills.
    void SetSystemTag(std::string tag) {
        systemTag_ = std::move(tag);
        facts_.SystemTag = systemTag_.c_str();
    }
    // The console's line end: CR LF to begin with, as on DOS, Windows and OS/2.
    void SetConsoleLineEnd(const char* end) { facts_.ConsoleLineEnd = end; }
    // As on the systems whose rename cannot replace a file.
    void SetReplacesInOneStep(bool oneStep) { facts_.ReplacesInOneStep = oneStep; }
    // As on DOS: no file open while a child runs, and none written out again once gone.
    void SetFilesAsideForChildren(bool aside) { facts_.SetsFilesAsideForChildren = aside; }
    // Index memory of at most this many words, as on a system with less to give.
    void SetIndexWordsMost(uint32_t most) { indexWordsMost_ = most; }
    // How many index words are held now: 0 once a scan gave them back.
    uint32_t IndexWordsHeld() const { return indexWordsHeld_; }

    void SetFault(const FaultRule& rule);
    // Whether the rule has failed a call since it was set.
    bool FaultMet() const { return faults_ > 0; }
    int FileOperations() const { return static_cast<int>(operations_.size()); }
    // Every file operation so far with the names of its files: "AppendBytes hatch.log",
    // "ReplaceName work.tmp target.cfg".
    const std::vector<std::string>& Operations() const { return operations_; }
    // The first operation the rule failed.
    const std::string& FailedOperation() const { return failedOperation_; }
    // Console lines go to the binding underneath instead of being captured.
    void PassConsoleThrough() { consoleThrough_ = true; }
    // Captured console lines go to standard error as well, where a death test reads.
    void ConsoleToStandardError() { consoleToStandardError_ = true; }
    // At the end of the run, writes there the count of file operations, the failed one
    // and then every operation, one a line.
    void ReportEndTo(const std::string& path) { endReport_ = path; }

    const std::string& Console() const { return console_; }
    std::vector<std::string> ConsoleLines() const;  // without their line ends
    const std::vector<ProgramStart>& Starts() const { return starts_; }
    const std::vector<std::string>& Titles() const { return titles_; }

    int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) override;
    int32_t CreateOwnFile(const char* name, const char* rightsOf, FileHandle& handle) override;
    int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) override;
    int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override;
    int32_t AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                        uint32_t& written) override;
    int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) override;
    int32_t TruncateAtPosition(FileHandle handle) override;
    int32_t SyncToDisk(FileHandle handle) override;
    int32_t CloseHandle(FileHandle handle) override;
    int32_t EraseName(const char* name) override;
    int32_t RenameFile(const char* from, const char* to) override;
    int32_t ReplaceName(const char* from, const char* to) override;
    int32_t RenameOver(const char* from, const char* to) override;
    int32_t StampOf(FileHandle handle, FileStamp& stamp) override;
    int32_t ReserveRoom(FileHandle handle, uint64_t length) override;
    int32_t ReadOnlyOf(const char* name, bool& readOnly) override;
    int32_t SetReadOnly(const char* name, bool readOnly) override;
    bool HoldIndexWords(uint32_t count) override;
    uint32_t IndexWord(uint32_t n) override { return system_.IndexWord(n); }
    void SetIndexWord(uint32_t n, uint32_t value) override { system_.SetIndexWord(n, value); }
    void ReleaseIndexWords() override;
    FileHandle ConsoleHandle() override { return consoleThrough_ ? system_.ConsoleHandle() : kConsole; }
    bool IsDevice(FileHandle handle) override { return handle == kConsole || system_.IsDevice(handle); }
    bool StillNamed(FileHandle handle, const char* name) override;
    int32_t WriteOutAgain(FileHandle& handle, const char* name, uint64_t length) override;
    int32_t SetAside(FileHandle handle, AsideFile& aside) override;
    int32_t TakeBack(FileHandle handle, const char* name, bool writing, bool sameLength,
                     const AsideFile& aside) override;

    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override {
        return system_.FindFirst(pattern, search, entry);
    }
    int32_t FindNext(SearchHandle& search, RawEntry& entry) override { return system_.FindNext(search, entry); }
    void FindClose(SearchHandle& search) override { system_.FindClose(search); }

    ClockReading ReadClock() override { return clock_; }
    void SwapInterruptVectors() override { system_.SwapInterruptVectors(); }
    int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) override;
    bool CommandFits(const char* program, const char* tail) override;
    Text ArgumentAt(int n) override;
    int32_t ArgumentLength(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;
    bool StopRequested() override { return stopRequested_ || system_.StopRequested(); }

    int32_t LockRun(const char* name) override;
    bool LocksStillHeld(Text& lost) override;
    bool SameFile(const char* a, const char* b) override { return system_.SameFile(a, b); }
    bool SameFullName(const char* a, const char* b) override { return system_.SameFullName(a, b); }
    Text LinkTarget(const char* name) override { return system_.LinkTarget(name); }

    void SetStatusTitle(const Text& title) override { titles_.emplace_back(title.bytes, title.length); }

private:
    static constexpr FileHandle kConsole = -100;
    // Logs the operation; true when the rule fails it.
    bool Faulted(FaultKind kind, const std::string& operation);
    std::string NameOf(FileHandle handle);

    SystemBinding& system_;
    ClockReading clock_{};
    std::vector<std::string> arguments_;
    int32_t programResult_ = 0;
    ProgramOutcome programOutcome_;
    size_t programMost_ = 0;
    size_t tailMost_ = 0;
    std::string specialBytes_;
    std::string systemTag_ = "test";
    uint32_t indexWordsMost_ = UINT32_MAX;
    uint32_t indexWordsHeld_ = 0;
    std::function<void()> onStart_;
    bool stopRequested_ = false;
    std::function<void(const std::string&)> onOpen_;
    bool consoleThrough_ = false;
    bool consoleToStandardError_ = false;
    std::string endReport_;
    FaultRule rule_;
    int counted_ = 0;  // calls of the rule's kind since it was set
    int faults_ = 0;
    std::string failedOperation_;
    std::vector<std::string> operations_;
    std::map<FileHandle, std::string> names_;
    std::vector<std::string> locks_;  // taken, as LockRun was given them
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
