#include "unit/test_binding.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/posix/posix_binding.h"

namespace {
char* kNoArguments[] = {const_cast<char*>("test"), nullptr};

// Month runs from 1 to 12, as it indexes the table. For 22 December 2026 the sum is 2026 + 506 -
// 20 + 5 + 4 + 22 = 2543, and 2543 % 7 = 2, a Tuesday.
int DayOfWeek(int year, int month, int day) {
    // Sakamoto's method: 0 is Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day affects only the dates
    // after it.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}
}  // namespace

TestBinding::TestBinding(SystemBinding& system) : SystemBinding(system.Facts()), system_(system) {
    facts_.SystemTag = systemTag_.c_str();
    facts_.NamesAreCaseSensitive = true;
    facts_.InterpreterSpecialBytes = specialBytes_.c_str();
    facts_.ConsoleLineEnd = "\r\n";
    SetClock(2026, 12, 22);
}

SystemBinding& HostBinding() {
    // Built at the first call and shared from then on by every test binding that is given no
    // other.
    static posix::PosixBinding host(1, kNoArguments);
    return host;
}

void TestBinding::SetClock(int year, int month, int day, int hour, int minute, int second) {
    clock_.Date.Year = static_cast<uint16_t>(year);
    clock_.Date.Month = static_cast<uint16_t>(month);
    clock_.Date.Day = static_cast<uint16_t>(day);
    clock_.Date.DayOfWeek = static_cast<uint16_t>(DayOfWeek(year, month, day));
    clock_.Time.Hour = static_cast<uint16_t>(hour);
    clock_.Time.Minute = static_cast<uint16_t>(minute);
    clock_.Time.Second = static_cast<uint16_t>(second);
    clock_.Time.Hundredths = 0;
}

std::vector<std::string> TestBinding::ConsoleLines() const {
    std::vector<std::string> lines;
    const std::string lineEnd = facts_.ConsoleLineEnd;
    std::string rest = console_;
    for (size_t end; (end = rest.find(lineEnd)) != std::string::npos; rest = rest.substr(end + lineEnd.size())) {
        lines.push_back(rest.substr(0, end));
    }
    if (!rest.empty()) lines.push_back(rest);
    return lines;
}

// Counting starts afresh, but operations_ is kept, so FileOperations still includes calls made
// before the rule was set.
void TestBinding::SetFault(const FaultRule& rule) {
    rule_ = rule;
    counted_ = 0;
    faults_ = 0;
    failedOperation_.clear();
}

// The log entry comes before the decision, so failed calls are in the log too. With kind Write and
// n = 2, the first write passes and the second fails; the third fails only under FromThenOn. Calls
// of other kinds do not move the count.
bool TestBinding::Faulted(FaultKind kind, const std::string& operation) {
    operations_.push_back(operation);
    if (rule_.n <= 0 || (rule_.kind != FaultKind::AnyFileOperation && rule_.kind != kind)) return false;
    ++counted_;
    bool fails = counted_ == rule_.n || (counted_ > rule_.n && rule_.lasts == FaultLasts::FromThenOn);
    if (!fails) return false;
    if (faults_++ == 0) failedOperation_ = operation;
    return true;
}

// A handle that was not opened through this binding, or is already closed, is logged as "?".
std::string TestBinding::NameOf(FileHandle handle) {
    auto found = names_.find(handle);
    if (found != names_.end()) return found->second;
    return handle == ConsoleHandle() ? "console" : "?";
}

void TestBinding::TerminateProcess(int exitCode) {
    // The report has to be written first, since the call below does not return. The inner block
    // closes the stream, which flushes it before the process ends.
    if (!endReport_.empty()) {
        std::ofstream report(endReport_);
        report << FileOperations() << "\n" << failedOperation_ << "\n";
        for (const std::string& operation : operations_) report << operation << "\n";
    }
    system_.TerminateProcess(exitCode);
    abort();  // not reached: the binding underneath ends the process
}

int32_t TestBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    // Indexed by the numeric value of the mode, so the order must match OpenMode and a new mode
    // needs an entry here.
    static const char* const kModes[] = {"OpenRead ", "OpenAppend ", "OpenCreate "};
    // The hook runs ahead of the fault check, so it also sees opens that the rule then fails.
    if (onOpen_) onOpen_(name);
    if (Faulted(FaultKind::Open, kModes[static_cast<int>(mode)] + std::string(name))) return rule_.error;
    int32_t result = system_.OpenFile(name, mode, handle);
    if (result == 0) names_[handle] = name;
    return result;
}

// Counted as the create it is: "OpenCreate orvane.tmp".
int32_t TestBinding::CreateOwnFile(const char* name, const char* rightsOf, FileHandle& handle) {
    if (onOpen_) onOpen_(name);
    if (Faulted(FaultKind::Open, "OpenCreate " + std::string(name))) return rule_.error;
    int32_t result = system_.CreateOwnFile(name, rightsOf, handle);
    if (result == 0) names_[handle] = name;
    return result;
}

int32_t TestBinding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    if (Faulted(FaultKind::Read, "ReadBytes " + NameOf(handle))) {
        got = 0;
        return rule_.error;
    }
    return system_.ReadBytes(handle, buffer, count, got);
}

int32_t TestBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    if (Faulted(FaultKind::Write, "WriteBytes " + NameOf(handle))) {
        written = 0;
        return rule_.error;
    }
    // Tested after the fault check, so captured console output counts as a write and is logged as
    // "WriteBytes console".
    if (handle == kConsole) {
        console_.append(static_cast<const char*>(buffer), count);
        if (consoleToStandardError_ && write(STDERR_FILENO, buffer, count) < 0) return kWriteFault;
        written = count;
        return 0;
    }
    return system_.WriteBytes(handle, buffer, count, written);
}

// A fault rule for writes counts these too. The name logged is the one the write gives.
int32_t TestBinding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                 uint32_t& written) {
    if (Faulted(FaultKind::Write, "AppendBytes " + std::string(name))) {
        written = 0;
        return rule_.error;
    }
    return system_.AppendBytes(handle, name, buffer, count, written);
}

int32_t TestBinding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    if (Faulted(FaultKind::Seek, "SeekFile " + NameOf(handle))) return rule_.error;
    return system_.SeekFile(handle, offset, from, position);
}

int32_t TestBinding::TruncateAtPosition(FileHandle handle) {
    if (Faulted(FaultKind::Truncate, "TruncateAtPosition " + NameOf(handle))) return rule_.error;
    return system_.TruncateAtPosition(handle);
}

int32_t TestBinding::SyncToDisk(FileHandle handle) {
    if (Faulted(FaultKind::Sync, "SyncToDisk " + NameOf(handle))) return rule_.error;
    // The captured console exists only in this object, so the binding underneath is not asked to
    // sync it.
    return handle == kConsole ? 0 : system_.SyncToDisk(handle);
}

int32_t TestBinding::CloseHandle(FileHandle handle) {
    // A close failed by the rule does not reach the binding underneath and keeps the name, so a
    // second attempt is logged under the same file.
    if (Faulted(FaultKind::Close, "CloseHandle " + NameOf(handle))) return rule_.error;
    int32_t result = system_.CloseHandle(handle);
    // The system may give the same handle value to the next file, so the old name must not linger.
    names_.erase(handle);
    return result;
}

int32_t TestBinding::EraseName(const char* name) {
    if (Faulted(FaultKind::Erase, "EraseName " + std::string(name))) return rule_.error;
    return system_.EraseName(name);
}

int32_t TestBinding::RenameFile(const char* from, const char* to) {
    if (Faulted(FaultKind::Rename, "RenameFile " + std::string(from) + " " + to)) return rule_.error;
    return system_.RenameFile(from, to);
}

int32_t TestBinding::ReplaceName(const char* from, const char* to) {
    if (Faulted(FaultKind::Replace, "ReplaceName " + std::string(from) + " " + to)) return rule_.error;
    return system_.ReplaceName(from, to);
}

// Counted as a replace: "RenameOver work.tmp orvane.rej".
int32_t TestBinding::RenameOver(const char* from, const char* to) {
    if (Faulted(FaultKind::Replace, "RenameOver " + std::string(from) + " " + to)) return rule_.error;
    return system_.RenameOver(from, to);
}

// A look that fails counts as the file gone: "StillNamed orvane.tmp".
bool TestBinding::StillNamed(FileHandle handle, const char* name) {
    if (Faulted(FaultKind::Stamp, "StillNamed " + std::string(name))) return false;
    return system_.StillNamed(handle, name);
}

// As the files it makes: "OpenCreate orvane.tmp", then "WriteOutAgain orvane.tmp". As on
// DOS, none where files are set aside around a child.
int32_t TestBinding::WriteOutAgain(FileHandle& handle, const char* name, uint64_t length) {
    if (facts_.SetsFilesAsideForChildren) return SystemBinding::WriteOutAgain(handle, name, length);
    if (Faulted(FaultKind::Open, "OpenCreate " + std::string(name))) return rule_.error;
    if (Faulted(FaultKind::Write, "WriteOutAgain " + std::string(name))) return rule_.error;
    FileHandle old = handle;
    int32_t result = system_.WriteOutAgain(handle, name, length);
    if (result == kNoError) {
        names_.erase(old);
        names_[handle] = name;
    }
    return result;
}

// "SetAside orvane.tmp", "TakeBack orvane.tmp". As on DOS, where SetFilesAsideForChildren
// says so, done here with this machine's calls: the file closed, and opened again under
// the handle's value.
int32_t TestBinding::SetAside(FileHandle handle, AsideFile& aside) {
    if (Faulted(FaultKind::Close, "SetAside " + NameOf(handle))) return rule_.error;
    if (!facts_.SetsFilesAsideForChildren) return system_.SetAside(handle, aside);
    int fd = static_cast<int>(handle);
    aside.Place = static_cast<uint32_t>(lseek(fd, 0, SEEK_CUR));
    aside.Length = static_cast<uint32_t>(lseek(fd, 0, SEEK_END));
    return close(fd) == 0 ? kNoError : kAccessDenied;
}

// Opened again without O_APPEND, as DOS opens a file again: the work file is written at
// its place, and the log, which DOS appends to by name, here at its end.
int32_t TestBinding::TakeBack(FileHandle handle, const char* name, bool writing, bool sameLength,
                              const AsideFile& aside) {
    if (Faulted(FaultKind::Open, "TakeBack " + std::string(name))) return rule_.error;
    if (!facts_.SetsFilesAsideForChildren) {
        int32_t result = system_.TakeBack(handle, name, writing, sameLength, aside);
        if (result != kNoError) names_.erase(handle);
        return result;
    }
    int fd = open(name, (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kFileNotFound : kAccessDenied;
    off_t length = lseek(fd, 0, SEEK_END);
    bool appending = writing && !sameLength;
    bool same = !sameLength || length == static_cast<off_t>(aside.Length);
    if (fd != static_cast<int>(handle)) {
        same = same && dup2(fd, static_cast<int>(handle)) >= 0;
        close(fd);
    } else if (!same) {
        close(fd);
    }
    if (!same) return kFileNotFound;
    lseek(static_cast<int>(handle), appending ? length : aside.Place, SEEK_SET);
    return kNoError;
}

int32_t TestBinding::StampOf(FileHandle handle, FileStamp& stamp) {
    if (Faulted(FaultKind::Stamp, "StampOf " + NameOf(handle))) return rule_.error;
    return system_.StampOf(handle, stamp);
}

int32_t TestBinding::ReserveRoom(FileHandle handle, uint64_t length) {
    if (Faulted(FaultKind::Reserve, "ReserveRoom " + NameOf(handle) + " " + std::to_string(length))) {
        return rule_.error;
    }
    return system_.ReserveRoom(handle, length);
}

int32_t TestBinding::ReadOnlyOf(const char* name, bool& readOnly) {
    if (Faulted(FaultKind::Attributes, "ReadOnlyOf " + std::string(name))) return rule_.error;
    return system_.ReadOnlyOf(name, readOnly);
}

int32_t TestBinding::SetReadOnly(const char* name, bool readOnly) {
    // Setting and clearing count as the same kind and differ only in the log.
    if (Faulted(FaultKind::Attributes, std::string(readOnly ? "SetReadOnly " : "ClearReadOnly ") + name)) {
        return rule_.error;
    }
    return system_.SetReadOnly(name, readOnly);
}

int32_t TestBinding::LockRun(const char* name) {
    if (Faulted(FaultKind::Lock, "LockRun " + std::string(name))) return rule_.error;
    int32_t result = system_.LockRun(name);
    if (result == kNoError) locks_.push_back(name);
    return result;
}

// A look that fails counts as a lock gone: the run cannot tell that it is held.
bool TestBinding::LocksStillHeld(Text& lost) {
    if (Faulted(FaultKind::Lock, "LocksStillHeld")) {
        lost = T(locks_.empty() ? std::string() : locks_.front());
        return false;
    }
    return system_.LocksStillHeld(lost);
}

bool TestBinding::HoldIndexWords(uint32_t count) {
    // A count above the limit is refused without asking underneath. With a limit of 100, asking
    // for 101 leaves 0 held, releases whatever was held before and returns false. A count of 0
    // also releases, but returns true.
    indexWordsHeld_ = count <= indexWordsMost_ && system_.HoldIndexWords(count) ? count : 0;
    if (indexWordsHeld_ == 0) system_.ReleaseIndexWords();
    return indexWordsHeld_ == count;
}

void TestBinding::ReleaseIndexWords() {
    indexWordsHeld_ = 0;
    system_.ReleaseIndexWords();
}

int32_t TestBinding::RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) {
    // Recorded before the hook runs, so the hook finds its own start in Starts(). The result is
    // read after it, so the hook can still change it through SetProgramResult.
    starts_.push_back({program, tail});
    if (onStart_) onStart_();
    outcome = programOutcome_;
    return programResult_;
}

bool TestBinding::CommandFits(const char* program, const char* tail) {
    // Once either limit is set both apply, and a limit left at 0 then admits only an empty string.
    if (programMost_ == 0 && tailMost_ == 0) return system_.CommandFits(program, tail);
    return strlen(program) <= programMost_ && strlen(tail) <= tailMost_;
}

Text TestBinding::ArgumentAt(int n) {
    if (n < 1 || n > static_cast<int>(arguments_.size())) return Text();
    // Arguments count from 1. The text is cut to what a Text can hold, while ArgumentLength gives
    // the full length, so a caller can tell that something was cut off.
    return T(arguments_[n - 1].substr(0, kTextCapacity));
}

int32_t TestBinding::ArgumentLength(int n) {
    // -1 marks a missing argument, as 0 is the length of an empty one.
    if (n < 1 || n > static_cast<int>(arguments_.size())) return -1;
    return static_cast<int32_t>(arguments_[n - 1].size());
}

void InTempFolder::SetUp() {
    char buffer[4096];
    previous_ = getcwd(buffer, sizeof buffer);
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/orvane-unit-XXXXXX";
    folder_ = mkdtemp(pattern);
    ASSERT_EQ(0, chdir(folder_.c_str()));
}

void InTempFolder::TearDown() {
    // Goes back first, so that the folder being removed is no longer the current directory.
    ASSERT_EQ(0, chdir(previous_.c_str()));
    std::string command = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(0, system(command.c_str()));
}

void InTempFolder::WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary);
    out << content;
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string InTempFolder::ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool InTempFolder::Exists(const std::string& name) {
    struct stat info;
    // stat follows links, so a link whose target is gone counts as not existing, while a folder
    // counts as existing.
    return stat(name.c_str(), &info) == 0;
}

Text T(const std::string& s) {
    Text t;
    Assign(t, s.data(), static_cast<int>(s.size()));
    return t;
}

// Built from the length and not from a terminator, so zero bytes within the text are kept.
std::string S(const Text& t) { return std::string(t.bytes, t.length); }
