#include "platform/posix/posix_binding.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/error_codes.h"
#include "platform/common/failure_texts.h"
#include "platform/services/platform_services.h"
#include "platform/posix/posix_common.h"
#include "unit/test_binding.h"

namespace {

using namespace posix;  // the binding under test and its helpers

char* kArguments[] = {const_cast<char*>("orvane"), const_cast<char*>("-D"), const_cast<char*>("-C"), nullptr};

class PosixBindingTest : public InTempFolder {
protected:
    std::map<std::string, RawEntry> FindAll(const char* pattern, bool namesOnly = false) {
        std::map<std::string, RawEntry> found;
        SearchHandle search;
        search.namesOnly = namesOnly;
        RawEntry entry;
        int32_t result = binding.FindFirst(pattern, search, entry);
        for (; result == 0; result = binding.FindNext(search, entry)) found[S(entry.Name)] = entry;
        EXPECT_EQ(kNoMoreEntries, result);
        binding.FindClose(search);
        return found;
    }

    static void SetModifiedTime(const char* name, time_t when) {
        struct timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(0, utimes(name, times));
    }

    PosixBinding binding{3, kArguments};
};

// What every binding must do is the conformance suite's (tests/conformance/); these
// are the POSIX system's own ways to meet it.

TEST_F(PosixBindingTest, FileTakenForADirectoryIsPathNotFound) {
    WriteFile("file.txt", "x");
    FileHandle handle = -1;
    EXPECT_EQ(kPathNotFound, binding.OpenFile("file.txt/x.txt", OpenMode::Read, handle));
    EXPECT_EQ(kPathNotFound, binding.EraseName("file.txt/x.txt"));
}

TEST_F(PosixBindingTest, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    WriteFile("locked.txt", "x");
    ASSERT_EQ(0, chmod("locked.txt", 0));
    FileHandle handle = -1;
    EXPECT_EQ(kAccessDenied, binding.OpenFile("locked.txt", OpenMode::Read, handle));
}

TEST_F(PosixBindingTest, AnythingButRegularFileIsDevice) {
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    EXPECT_TRUE(binding.IsDevice(ends[1]));
    close(ends[0]);
    close(ends[1]);
    FileHandle handle = -1;
    ASSERT_EQ(0, binding.OpenFile("/dev/null", OpenMode::Append, handle));
    EXPECT_TRUE(binding.IsDevice(handle));
    binding.CloseHandle(handle);
}

// A pipe without a writer, or a device, would hold the run for ever or be replaced by a
// plain file: only plain files open for reading, and no open waits.
TEST_F(PosixBindingTest, ReadOpensOnlyPlainFilesAndNoOpenWaits) {
    ASSERT_EQ(0, mkfifo("pipe", 0666));
    FileHandle handle = -1;
    EXPECT_EQ(kAccessDenied, binding.OpenFile("pipe", OpenMode::Read, handle));
    EXPECT_EQ(kAccessDenied, binding.OpenFile("/dev/null", OpenMode::Read, handle));
    EXPECT_NE(0, binding.OpenFile("pipe", OpenMode::CreateEmpty, handle));  // no reader: refused at once

    // The descriptor that does open waits on its reads and writes as any would.
    ASSERT_EQ(0, binding.OpenFile("/dev/null", OpenMode::CreateEmpty, handle));
    EXPECT_EQ(0, fcntl(static_cast<int>(handle), F_GETFL) & O_NONBLOCK);
    binding.CloseHandle(handle);
}

// What another process appends while the run holds the file open is never written over.
TEST_F(PosixBindingTest, AppendWritesLandAtTheEnd) {
    WriteFile("log.txt", "old\n");
    FileHandle handle = -1;
    ASSERT_EQ(0, binding.OpenFile("log.txt", OpenMode::Append, handle));
    int64_t position = 0;
    ASSERT_EQ(0, binding.SeekFile(handle, 0, SeekFrom::End, position));
    int other = open("log.txt", O_WRONLY | O_APPEND);
    ASSERT_EQ(6, write(other, "child\n", 6));
    close(other);
    uint32_t written = 0;
    ASSERT_EQ(0, binding.AppendBytes(handle, "log.txt", "run\n", 4, written));
    binding.CloseHandle(handle);
    EXPECT_EQ("old\nchild\nrun\n", ReadFile("log.txt"));
}

TEST_F(PosixBindingTest, ReplacementKeepsModeAndOwnerAndLeavesLinksInPlace) {
    ASSERT_EQ(0, mkdir("sub", 0777));
    WriteFile("real.cfg", "old");
    ASSERT_EQ(0, chmod("real.cfg", 0444));
    bool root = geteuid() == 0;
    if (root) ASSERT_EQ(0, chown("real.cfg", 4321, 4321));
    ASSERT_EQ(0, symlink("../real.cfg", "sub/relative.cfg"));
    ASSERT_EQ(0, symlink("sub/relative.cfg", "chain.cfg"));
    EXPECT_EQ("sub/../real.cfg", S(binding.LinkTarget("chain.cfg")));
    EXPECT_EQ("real.cfg", S(binding.LinkTarget("real.cfg")));
    EXPECT_EQ("missing.cfg", S(binding.LinkTarget("missing.cfg")));

    WriteFile("new.tmp", "new");
    ASSERT_EQ(0, binding.ReplaceName("new.tmp", S(binding.LinkTarget("chain.cfg")).c_str()));
    struct stat info;
    ASSERT_EQ(0, lstat("chain.cfg", &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, stat("real.cfg", &info));
    EXPECT_EQ(0444u, info.st_mode & 07777);
    if (root) EXPECT_EQ(4321u, info.st_uid);
    EXPECT_EQ("new", ReadFile("chain.cfg"));
}

// A process that takes the lock and waits until it is killed.
pid_t LockHolder() {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        PosixBinding holder(1, kArguments);
        char taken = holder.LockRun("orvane.lck") == 0 ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char taken = 0;
    if (read(ready[0], &taken, 1) != 1 || taken != 'y') child = -1;
    close(ready[0]);
    close(ready[1]);
    return child;
}

TEST_F(PosixBindingTest, RunLockIsHeldUntilItsProcessEndsHoweverItEnds) {
    pid_t holder = LockHolder();
    ASSERT_GT(holder, 0);
    EXPECT_EQ(kRunInProgress, binding.LockRun("orvane.lck"));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(0, binding.LockRun("orvane.lck"));  // at once: nothing is left over
    EXPECT_TRUE(Exists("orvane.lck"));
    EXPECT_EQ(kPathNotFound, binding.LockRun("gone/orvane.lck"));
}

// The lock never fails open: a lock file the run may not write locks read-only (as
// another user, where the test can become one), a link in its place is taken away and
// the file made there, and a folder or a pipe is no lock at all.
TEST_F(PosixBindingTest, RunLockIsOneFileThatNeverFailsOpen) {
    WriteFile("keep.txt", "kept");
    ASSERT_EQ(0, symlink("keep.txt", "orvane.lck"));
    ASSERT_EQ(0, symlink("nowhere/x", "dangling.lck"));
    EXPECT_EQ(0, binding.LockRun("orvane.lck"));
    struct stat info;
    ASSERT_EQ(0, lstat("orvane.lck", &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ("kept", ReadFile("keep.txt"));
    EXPECT_EQ(0, binding.LockRun("dangling.lck"));
    EXPECT_FALSE(Exists("nowhere"));
    ASSERT_EQ(0, mkdir("folder.lck", 0755));
    ASSERT_EQ(0, mkfifo("pipe.lck", 0644));
    EXPECT_EQ(kAccessDenied, binding.LockRun("folder.lck"));
    EXPECT_EQ(kAccessDenied, binding.LockRun("pipe.lck"));

    WriteFile("read-only.lck", "");
    ASSERT_EQ(0, chmod("read-only.lck", 0444));
    ASSERT_EQ(0, chmod(".", 0777));
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(99);  // nobody
        int32_t first = binding.LockRun("read-only.lck");
        pid_t second = fork();
        if (second == 0) _exit(binding.LockRun("read-only.lck") == kRunInProgress ? 0 : 1);
        int status = 0;
        waitpid(second, &status, 0);
        _exit(first != 0 ? 2 : WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "99: cannot become nobody; 2: no lock taken; 1: a second one taken";
}

// The work file and the copy beside the configuration: a link or a left-over file in the
// place is taken away and never written through, the file is made anew with no more
// than the model's rights from the start, whatever the umask lets; the work flag takes
// the place of a link only. No handle of the run reaches a child.
TEST_F(PosixBindingTest, OwnFilesAreMadeInTheirPlaceWithTheModelsRights) {
    WriteFile("victim.txt", "victim");
    WriteFile("model.cfg", "");
    ASSERT_EQ(0, chmod("model.cfg", 0600));
    ASSERT_EQ(0, symlink("victim.txt", "linked.tmp"));
    ASSERT_EQ(0, link("victim.txt", "hard.tmp"));
    mode_t umask_was = umask(0);
    for (const char* name : {"linked.tmp", "hard.tmp", "new.tmp"}) {
        SCOPED_TRACE(name);
        FileHandle handle = -1;
        ASSERT_EQ(0, binding.CreateOwnFile(name, "model.cfg", handle));
        uint32_t written = 0;
        EXPECT_EQ(0, binding.WriteBytes(handle, "new", 3, written));
        EXPECT_EQ(FD_CLOEXEC, fcntl(static_cast<int>(handle), F_GETFD) & FD_CLOEXEC);
        binding.CloseHandle(handle);
        struct stat info;
        ASSERT_EQ(0, lstat(name, &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(0600u, info.st_mode & 0777);
        EXPECT_EQ(1u, info.st_nlink);
        EXPECT_EQ("new", ReadFile(name));
    }
    ASSERT_EQ(0, symlink("victim.txt", "EVERYDAY.FLG"));
    FileHandle flag = -1;
    ASSERT_EQ(0, binding.CreateOwnFile("EVERYDAY.FLG", nullptr, flag));
    binding.CloseHandle(flag);
    umask(umask_was);
    EXPECT_EQ("victim", ReadFile("victim.txt"));
    struct stat info;
    ASSERT_EQ(0, lstat("EVERYDAY.FLG", &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    ASSERT_EQ(0, mkdir("folder.tmp", 0755));
    FileHandle handle = -1;
    EXPECT_NE(0, binding.CreateOwnFile("folder.tmp", "model.cfg", handle));
}

TEST_F(PosixBindingTest, FullNamesFollowTheFoldersLinks) {
    ASSERT_EQ(0, mkdir("real", 0755));
    ASSERT_EQ(0, symlink("real", "linked"));
    EXPECT_TRUE(binding.SameFullName("real/hatch.log", "linked/hatch.log"));
    EXPECT_TRUE(binding.SameFullName("hatch.log", "real/../hatch.log"));
    EXPECT_FALSE(binding.SameFullName("hatch.log", "HATCH.LOG"));
    EXPECT_FALSE(binding.SameFullName("hatch.log", "missing/../hatch.log"));
    EXPECT_FALSE(binding.SameFullName("real/", "real/"));
}

// A file size limit of 10 bytes stops a write part way, as a full disk does: the bytes
// that went out are counted and the call succeeds; the next write, with nothing out,
// fails. Gives the step that went wrong, 0 when none did.
int WriteAgainstSizeLimit(PosixBinding& binding) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = 10;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    FileHandle handle = -1;
    if (binding.OpenFile("short.txt", OpenMode::CreateEmpty, handle) != 0) return 2;
    uint32_t written = 0;
    if (binding.WriteBytes(handle, "0123456789abcdef", 16, written) != 0 || written != 10) return 3;
    if (binding.WriteBytes(handle, "x", 1, written) == 0 || written != 0) return 4;
    return 0;
}

TEST_F(PosixBindingTest, WriteThatStopsPartWayGivesWhatWentOut) {
    EXPECT_EXIT(_exit(WriteAgainstSizeLimit(binding)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("0123456789", ReadFile("short.txt"));
}

TEST_F(PosixBindingTest, SearchGivesAttributesOfEachKindOfEntry) {
    WriteFile("plain.txt", "12345");
    WriteFile("ro.txt", "");
    ASSERT_EQ(0, chmod("ro.txt", 0444));
    WriteFile(".dot", "");
    ASSERT_EQ(0, mkdir("dir", 0777));
    ASSERT_EQ(0, mkdir(".dotdir", 0777));
    ASSERT_EQ(0, symlink("nowhere", "dangling"));
    ASSERT_EQ(0, symlink("plain.txt", "link.txt"));
    ASSERT_EQ(0, mkfifo("fifo", 0666));

    // A listing for names only gives the same kinds without a stat call, all but the
    // read-only bit, which the mask rule never looks at.
    for (bool namesOnly : {false, true}) {
        SCOPED_TRACE(namesOnly);
        std::map<std::string, uint8_t> attributes;
        for (const auto& [name, entry] : FindAll("*.*", namesOnly)) attributes[name] = entry.Attributes;
        EXPECT_EQ((std::map<std::string, uint8_t>{
                      {"plain.txt", kAttrArchive},
                      {"ro.txt", kAttrArchive | (namesOnly ? 0 : kAttrReadOnly)},
                      {".dot", kAttrArchive | kAttrHidden},
                      {"dir", kAttrDirectory},
                      {".dotdir", kAttrDirectory | kAttrHidden},
                      {"dangling", kAttrSystem},
                      {"link.txt", kAttrArchive},  // what the link leads to
                      {"fifo", kAttrSystem},
                  }),
                  attributes);
    }
}

TEST_F(PosixBindingTest, SearchLooksInDirectoryPartAndMatchesLastPart) {
    ASSERT_EQ(0, mkdir("out", 0777));
    WriteFile("out/news.zip", "");
    WriteFile("out/news.txt", "");
    WriteFile("out/README", "");
    WriteFile("top.zip", "");
    using Names = std::map<std::string, RawEntry>;
    auto names = [](const Names& found) {
        std::string joined;
        for (const auto& entry : found) joined += entry.first + " ";
        return joined;
    };
    EXPECT_EQ("README news.txt news.zip ", names(FindAll("out/*.*")));
    EXPECT_EQ("news.zip ", names(FindAll("out/*.zip")));
    EXPECT_EQ("top.zip ", names(FindAll("*.zip")));
    EXPECT_EQ("news.zip ", names(FindAll((folder_ + "/out/n*.z?p").c_str())));
}

TEST_F(PosixBindingTest, SearchReportsFullSize) {
    int fd = open("big.dat", O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 5000000000LL));
    close(fd);
    EXPECT_EQ(5000000000ULL, FindAll("big.dat")["big.dat"].Size);
}

TEST_F(PosixBindingTest, SearchPacksLocalModificationTime) {
    struct tm local = {};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    WriteFile("recent.txt", "");
    SetModifiedTime("recent.txt", mktime(&local));
    WriteFile("old.txt", "");
    SetModifiedTime("old.txt", 0);

    std::map<std::string, RawEntry> found = FindAll("*.txt");
    DateTimeParts recent = UnpackDateTime(found["recent.txt"].PackedTime);
    EXPECT_EQ(2021, recent.Year);
    EXPECT_EQ(6, recent.Month);
    EXPECT_EQ(15, recent.Day);
    EXPECT_EQ(10, recent.Hour);
    EXPECT_EQ(20, recent.Minute);
    EXPECT_EQ(30, recent.Second);
    DateTimeParts old = UnpackDateTime(found["old.txt"].PackedTime);
    EXPECT_EQ(1980, old.Year);
    EXPECT_EQ(1, old.Month);
    EXPECT_EQ(1, old.Day);
}

TEST_F(PosixBindingTest, ClockGivesLocalTimeWithSundayAsZero) {
    ClockReading reading = binding.ReadClock();
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    EXPECT_EQ(local.tm_year + 1900, reading.Date.Year);
    EXPECT_EQ(local.tm_mon + 1, reading.Date.Month);
    EXPECT_EQ(local.tm_mday, reading.Date.Day);
    EXPECT_EQ(local.tm_wday, reading.Date.DayOfWeek);
    EXPECT_EQ(local.tm_hour, reading.Time.Hour);
    EXPECT_LT(reading.Time.Hundredths, 100);
}

TEST_F(PosixBindingTest, ArgumentsCountFromOne) {
    EXPECT_EQ("-D", S(binding.ArgumentAt(1)));
    EXPECT_EQ("-C", S(binding.ArgumentAt(2)));
    EXPECT_EQ("", S(binding.ArgumentAt(3)));

    EXPECT_EQ(2, binding.ArgumentLength(2));
    EXPECT_EQ(-1, binding.ArgumentLength(3));

    // An argument too long for a text comes cut, and its length tells.
    std::string fits(255, 'a');
    std::string tooLong(256, 'b');
    char* arguments[] = {kArguments[0], &fits[0], &tooLong[0], nullptr};
    PosixBinding longOnes(3, arguments);
    EXPECT_EQ(fits, S(longOnes.ArgumentAt(1)));
    EXPECT_EQ(255, longOnes.ArgumentLength(1));
    EXPECT_EQ(std::string(255, 'b'), S(longOnes.ArgumentAt(2)));
    EXPECT_EQ(256, longOnes.ArgumentLength(2));
}

class RunProgramTest : public PosixBindingTest {
protected:
    void SetUp() override {
        PosixBindingTest::SetUp();
        WriteFile("record.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n");
        ASSERT_EQ(0, chmod("record.sh", 0755));
    }
};

TEST_F(RunProgramTest, TailSplitsIntoArguments) {
    const struct {
        const char* tail;
        const char* arguments;
    } cases[] = {
        {"", ""},
        {"one two", "[one][two]"},
        {"  lead\ttab\x01one  ", "[lead][tab][one]"},
        {"\"a b\" c", "[a b][c]"},
        {"x\"y z\"w", "[xy zw]"},
        {"\"open to the end", "[open to the end]"},
        {"\"\" next", "[next]"},
        {"\"\"lead", "[lead]"},
        {"-d \"\x8e\xa1\xae\xe0\"", "[-d][\x8e\xa1\xae\xe0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        unlink("args.txt");
        ProgramOutcome outcome;
        EXPECT_EQ(0, binding.RunProgram("./record.sh", c.tail, outcome));
        EXPECT_EQ(c.arguments, ReadFile("args.txt"));  // there at once: the run waited
    }
}

TEST_F(RunProgramTest, ProgramNameIsTakenAsGiven) {
    ProgramOutcome outcome;
    EXPECT_EQ(0, binding.RunProgram("record.sh", "here", outcome));
    EXPECT_EQ("[here]", ReadFile("args.txt"));
    EXPECT_EQ(kFileNotFound, binding.RunProgram("sh", "-c true", outcome));  // no search path
}

TEST_F(RunProgramTest, ChildKilledBySignalSaysWhich) {
    WriteFile("end.sh", "#!/bin/sh\nkill -9 $$\n");
    ASSERT_EQ(0, chmod("end.sh", 0755));
    ProgramOutcome outcome;
    EXPECT_EQ(0, binding.RunProgram("./end.sh", "", outcome));
    EXPECT_TRUE(outcome.EndedBySignal);
    EXPECT_EQ(9u, outcome.Code);
}

// The run ignores SIGPIPE and SIGXFSZ; the hatch program must not inherit that.
TEST_F(RunProgramTest, HatchProgramGetsTheWriteSignalsBack) {
    IgnoreWriteSignals();
    WriteFile("signals.sh", "#!/bin/sh\ngrep SigIgn /proc/self/status > ignored.txt\n");
    ASSERT_EQ(0, chmod("signals.sh", 0755));
    ProgramOutcome outcome;
    EXPECT_EQ(0, binding.RunProgram("./signals.sh", "", outcome));
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    unsigned long long ignored = strtoull(ReadFile("ignored.txt").substr(7).c_str(), nullptr, 16);
    EXPECT_EQ(0u, ignored & (1ull << (SIGPIPE - 1)));
    EXPECT_EQ(0u, ignored & (1ull << (SIGXFSZ - 1)));
}

// Ends with 7 when standard output, closed before, is /dev/null and the next file opened
// gets a number of its own.
void CloseOutputAndPrepare() {
    close(STDOUT_FILENO);
    OpenClosedStandardStreams();
    struct stat out;
    struct stat null;
    bool onNull = fstat(STDOUT_FILENO, &out) == 0 && stat("/dev/null", &null) == 0 && out.st_rdev == null.st_rdev;
    int next = open("/dev/null", O_RDONLY);
    _exit(onNull && next > STDERR_FILENO ? 7 : 1);
}

TEST(StandardStreamsTest, ClosedOnesAreOpenedOnNullBeforeTheRun) {
    EXPECT_EXIT(CloseOutputAndPrepare(), ::testing::ExitedWithCode(7), "");
}

TEST(FailureReport, NamesStatusOrCodeLocation) {
    const struct {
        int32_t status;
        const char* report;
    } cases[] = {
        {2, "Runtime error 002: File not found"},
        {3, "Runtime error 003: Invalid filename"},
        {4, "Runtime error 004: Too many open files"},
        {5, "Runtime error 005: File access denied"},
        {100, "Runtime error 100: Read beyond end of file"},
        {101, "Runtime error 101: Disk full"},
        {103, "Runtime error 103: I/O error 103"},
        {17, "Runtime error 017: I/O error 17"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.report, S(NamedFailureReport(c.status)));
    EXPECT_EQ("Runtime error 002 at 0F3A:01C4.", S(CodeLocationReport(2, 0x0F3A, 0x01C4)));
    EXPECT_EQ("Runtime error 103 at 0000:FFFF.", S(CodeLocationReport(103, 0, 0xFFFF)));
}

TEST_F(PosixBindingTest, SystemFacts) {
    const SystemFacts& facts = binding.Facts();
    EXPECT_EQ("Orvane {v4.0.Unix.Alpha}", S(BannerOf(facts)));
    EXPECT_TRUE(facts.ReplacesInOneStep);
    EXPECT_EQ(2, FailureExitCode(facts, 2));
    EXPECT_EQ(255, FailureExitCode(facts, 300));
    EXPECT_TRUE(facts.NamesAreCaseSensitive);
    EXPECT_FALSE(facts.ReportsCodeLocation);
    EXPECT_EQ(STDOUT_FILENO, binding.ConsoleHandle());
    EXPECT_EQ(65536u, facts.ReadBlockSize);
    EXPECT_NE(nullptr, facts.ScratchArea);
    EXPECT_EQ(4u << 20, facts.ScratchSize);
}

TEST_F(PosixBindingTest, TerminateProcessEndsWithCode) {
    EXPECT_EXIT(binding.TerminateProcess(42), ::testing::ExitedWithCode(42), "");
}

}  // namespace
