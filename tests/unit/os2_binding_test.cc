// The OS/2 binding over the layer of OS/2 calls: what it makes of the calls' results.

#include "platform/os2/os2_binding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/error_codes.h"
#include "unit/test_binding.h"

namespace {

using namespace os2;  // the binding under test and its helpers

// Runs the binding against real files in a temporary folder. Many names are written in another
// case than the file on disk, because the layer below has to find them regardless of case.
class Os2BindingTest : public InTempFolder {
protected:
    // Collects a whole search by name, so tests do not depend on the order of the entries. The
    // loop ends at the first result other than 0, which must be kNoMoreEntries; a search that
    // breaks off with another error fails here instead of looking like a short list.
    std::map<std::string, RawEntry> FindAll(const char* pattern) {
        std::map<std::string, RawEntry> found;
        SearchHandle search;
        RawEntry entry;
        int32_t result = binding.FindFirst(pattern, search, entry);
        for (; result == 0; result = binding.FindNext(search, entry)) found[S(entry.Name)] = entry;
        EXPECT_EQ(kNoMoreEntries, result);
        binding.FindClose(search);
        return found;
    }

    // The execute permission is needed because RunProgram starts the script as a program. The
    // ASSERT leaves this helper only, not the test that called it.
    static void Script(const std::string& name, const std::string& body) {
        WriteFile(name, "#!/bin/sh\n" + body + "\n");
        ASSERT_EQ(0, chmod(name.c_str(), 0755));
    }

    // LockRun of another process: its result.
    static int32_t LockRunElsewhere(const char* name) {
        // A separate process is needed to stand for a second run of the program. The child leaves
        // through _exit so that it does not run the exit handlers or flush the output buffers it
        // inherited from the test program. An exit status carries 8 bits, so this works for
        // results below 256; -1 means the child did not exit normally.
        pid_t child = fork();
        if (child == 0) {
            Os2Binding other;
            _exit(other.LockRun(name));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Os2Binding binding;
};

// The shared layer expects one set of error numbers, so the binding has to translate where OS/2
// answers differently. A missing file and a missing folder must stay distinct, and a folder opened
// as a file is refused in both modes tried here.
TEST_F(Os2BindingTest, OpenFailuresUseSharedNumbers) {
    WriteFile("file.txt", "x");
    ASSERT_EQ(0, mkdir("dir", 0777));
    const struct {
        const char* name;
        OpenMode mode;
        int32_t error;
    } cases[] = {
        {"missing.txt", OpenMode::Read, kFileNotFound},  // DosOpen says ERROR_OPEN_FAILED
        {"missing.txt", OpenMode::Append, kFileNotFound},
        {"nodir/x.txt", OpenMode::Read, kPathNotFound},
        {"nodir/x.txt", OpenMode::CreateEmpty, kPathNotFound},
        {"dir", OpenMode::Read, kAccessDenied},
        {"dir", OpenMode::CreateEmpty, kAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle handle = -1;
        EXPECT_EQ(c.error, binding.OpenFile(c.name, c.mode, handle));
    }
}

TEST_F(Os2BindingTest, FilesWriteSeekAndCutAsTheSharedLayerAsks) {
    FileHandle handle = -1;
    ASSERT_EQ(0, binding.OpenFile("FILE.TXT", OpenMode::CreateEmpty, handle));
    uint32_t written = 0;
    ASSERT_EQ(0, binding.WriteBytes(handle, "0123456789", 10, written));
    EXPECT_EQ(10u, written);
    EXPECT_FALSE(binding.IsDevice(handle));
    ASSERT_EQ(0, binding.CloseHandle(handle));

    ASSERT_EQ(0, binding.OpenFile("file.txt", OpenMode::Append, handle));
    int64_t position = -1;
    // Four bytes back from the end of ten is position 6. Truncating there leaves "012345", which
    // shows that the cut follows the current position and that an Append handle can also seek and
    // read.
    ASSERT_EQ(0, binding.SeekFile(handle, -4, SeekFrom::End, position));
    EXPECT_EQ(6, position);
    ASSERT_EQ(0, binding.TruncateAtPosition(handle));
    EXPECT_EQ(0, binding.SyncToDisk(handle));
    // Reading would otherwise start at the new end of the file and return nothing.
    ASSERT_EQ(0, binding.SeekFile(handle, 0, SeekFrom::Start, position));
    char read[16];
    uint32_t got = 0;
    ASSERT_EQ(0, binding.ReadBytes(handle, read, sizeof read, got));
    EXPECT_EQ("012345", std::string(read, got));
    ASSERT_EQ(0, binding.CloseHandle(handle));
    EXPECT_EQ("012345", ReadFile("FILE.TXT"));
}

TEST_F(Os2BindingTest, AFullDiskEndsAWriteShortAndAPipeNeedsNoSync) {
    FileHandle full = -1;
    // Writes to this device fail for lack of space. The binding gives result 0 with a count of 0,
    // so a caller has to compare the count with the length it asked for to notice a full disk. The
    // 99 beforehand shows that the count is really set.
    ASSERT_EQ(0, binding.OpenFile("/dev/full", OpenMode::CreateEmpty, full));
    uint32_t written = 99;
    EXPECT_EQ(0, binding.WriteBytes(full, "line", 4, written));
    EXPECT_EQ(0u, written);
    EXPECT_TRUE(binding.IsDevice(full));
    binding.CloseHandle(full);

    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    // A pipe counts as a device, and syncing it succeeds although there is no disk behind it, so
    // callers need no special case for redirected output.
    EXPECT_TRUE(binding.IsDevice(ends[1]));
    EXPECT_EQ(0, binding.SyncToDisk(ends[1]));
    close(ends[0]);
    close(ends[1]);
}

TEST_F(Os2BindingTest, RenameNeverReplacesAndEraseNeedsTheFile) {
    WriteFile("a.txt", "a");
    WriteFile("b.txt", "b");
    // The target exists under another spelling, and that is enough to refuse the move. ReplaceName
    // refuses as well, which is what ReplacesInOneStep being false tells the caller: the old file
    // has to be erased first. The steps below follow that order, erase and then ReplaceName.
    EXPECT_EQ(kAccessDenied, binding.RenameFile("a.txt", "B.TXT"));
    EXPECT_EQ(kAccessDenied, binding.ReplaceName("a.txt", "b.txt"));
    EXPECT_FALSE(binding.Facts().ReplacesInOneStep);
    EXPECT_EQ(0, binding.EraseName("B.TXT"));
    EXPECT_EQ(kFileNotFound, binding.EraseName("b.txt"));
    EXPECT_EQ(0, binding.ReplaceName("A.TXT", "b.txt"));
    EXPECT_EQ("a", ReadFile("b.txt"));
}

// The search asks for every attribute there is; "." and ".." are no entries.
TEST_F(Os2BindingTest, SearchListsEveryKindOfEntryWithItsPackedTime) {
    ASSERT_EQ(0, mkdir("d", 0777));
    WriteFile("d/plain.txt", "12345");
    WriteFile("d/.hidden", "x");
    ASSERT_EQ(0, mkdir("d/sub", 0777));
    struct tm local = {};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    // Lets mktime work out whether daylight saving time applies, so the file gets this local time
    // in any time zone. The even second matters too, as packed times count in steps of two
    // seconds.
    local.tm_isdst = -1;
    struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(0, utimes("d/plain.txt", times));

    std::map<std::string, RawEntry> found = FindAll("D/*.*");
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(kAttrArchive, found["plain.txt"].Attributes);
    EXPECT_EQ(5u, found["plain.txt"].Size);
    // The high half is the date, (2001 - 1980) * 512 + 12 * 32 + 31 = 2B9Fh, and the low half the
    // time, 23 * 2048 + 59 * 32 + 58 / 2 = BF7Dh.
    EXPECT_EQ(0x2B9FBF7Du, found["plain.txt"].PackedTime);
    EXPECT_EQ(kAttrArchive | kAttrHidden, found[".hidden"].Attributes);
    EXPECT_EQ(kAttrDirectory, found["sub"].Attributes);

    // A named file, a folder among them, is found whatever its kind.
    EXPECT_EQ(1u, FindAll("D/SUB").size());
    EXPECT_EQ(1u, FindAll("d/.HIDDEN").size());
    SearchHandle search;
    RawEntry entry;
    EXPECT_EQ(kNoMoreEntries, binding.FindFirst("d/none.txt", search, entry));
    // A first search that finds nothing leaves no search open, so there is nothing for the caller
    // to continue.
    EXPECT_FALSE(search.open);
    EXPECT_EQ(kPathNotFound, binding.FindFirst("nodir/*.*", search, entry));
}

// Result 0 from RunProgram means that the program was started and has ended; how it ended is in
// the outcome. A failed start is reported through the result instead. For a killed child, Code
// holds the termination code and not an exit code, so EndedBySignal must be looked at first.
TEST_F(Os2BindingTest, ChildOutcomesAndFailedStarts) {
    Script("three.sh", "exit 3");
    Script("killed.sh", "kill -KILL $$");
    WriteFile("notes.txt", "text\n");
    ProgramOutcome outcome;
    ASSERT_EQ(0, binding.RunProgram("THREE.SH", "", outcome));
    EXPECT_FALSE(outcome.EndedBySignal);
    EXPECT_EQ(3u, outcome.Code);
    ASSERT_EQ(0, binding.RunProgram("killed.sh", "", outcome));
    EXPECT_TRUE(outcome.EndedBySignal);
    EXPECT_EQ(3u, outcome.Code);  // TC_KILLPROCESS
    EXPECT_EQ(kFileNotFound, binding.RunProgram("missing.exe", "", outcome));
    EXPECT_EQ(191, binding.RunProgram("notes.txt", "", outcome));  // OS/2's own number for no program
}

// A program may have a name of 255 bytes and a tail of 255, each checked by itself. A batch file
// shares one limit: 3 bytes for "/C ", 5 for "X.CMD", 1 for the blank and 246 for the tail make
// exactly 255, so a tail of 247 is too long. The ending is recognised in either case.
TEST_F(Os2BindingTest, CommandLimitsCountTheInterpreterForBatchFiles) {
    std::string name(255, 'p');
    std::string tail(255, 't');
    EXPECT_TRUE(binding.CommandFits(name.c_str(), tail.c_str()));
    EXPECT_FALSE(binding.CommandFits((name + "p").c_str(), ""));
    EXPECT_FALSE(binding.CommandFits("x", (tail + "t").c_str()));
    // "/C " + name + " " + tail must fit 255 bytes.
    EXPECT_TRUE(binding.CommandFits("X.CMD", std::string(246, 't').c_str()));
    EXPECT_FALSE(binding.CommandFits("x.cmd", std::string(247, 't').c_str()));
    EXPECT_STREQ("&|<>^%;,=", binding.Facts().InterpreterSpecialBytes);
}

TEST_F(Os2BindingTest, OneRunHoldsTheLockUntilItEnds) {
    EXPECT_EQ(kNoError, LockRunElsewhere("orvane.lck"));  // its lock went with it
    ASSERT_EQ(kNoError, binding.LockRun("orvane.lck"));
    EXPECT_EQ(kRunInProgress, LockRunElsewhere("orvane.lck"));
    EXPECT_EQ(kRunInProgress, LockRunElsewhere("ORVANE.LCK"));
    // The lock also shuts out a second attempt by the binding that already holds it, so LockRun
    // must not be called twice in one run.
    EXPECT_EQ(kRunInProgress, binding.LockRun("orvane.lck"));
    EXPECT_TRUE(binding.SameFile("orvane.lck", "./ORVANE.LCK"));
    // A lock file that cannot be created for lack of its folder gives its own error, so it is not
    // mistaken for another run.
    EXPECT_EQ(kPathNotFound, binding.LockRun("nodir/orvane.lck"));
}

// Names are compared in their full form, so a relative name, a detour through "sub/.." and an
// absolute name can all match. The file has to exist: even two identical names of a missing file
// are not the same file.
TEST_F(Os2BindingTest, SameFileComparesFullNamesWithoutRegardToCase) {
    ASSERT_EQ(0, mkdir("sub", 0777));
    WriteFile("orvane.cfg", "x");
    WriteFile("other.cfg", "y");
    std::string full = folder_ + "/ORVANE.CFG";
    EXPECT_TRUE(binding.SameFile("orvane.cfg", "ORVANE.CFG"));
    EXPECT_TRUE(binding.SameFile("orvane.cfg", "sub/../orvane.cfg"));
    EXPECT_TRUE(binding.SameFile("orvane.cfg", full.c_str()));
    EXPECT_FALSE(binding.SameFile("orvane.cfg", "other.cfg"));
    EXPECT_FALSE(binding.SameFile("missing.cfg", "missing.cfg"));
}

TEST_F(Os2BindingTest, SystemFacts) {
    const SystemFacts& facts = binding.Facts();
    EXPECT_EQ("Orvane {v4.0.OS2.Alpha}", S(BannerOf(facts)));
    EXPECT_FALSE(facts.NamesAreCaseSensitive);
    // Different error numbers, here 2 and 103, end in the same exit code 1 on this platform.
    EXPECT_EQ(1, FailureExitCode(facts, 2));
    EXPECT_EQ(1, FailureExitCode(facts, 103));
    EXPECT_EQ(1, binding.ConsoleHandle());
}

}  // namespace
