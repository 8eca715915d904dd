#include "platform/services/platform_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "unit/test_binding.h"

namespace {

// Every write to a file puts one byte less on disk than asked, as a full disk does.
class ShortWriteBinding : public TestBinding {
public:
    int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override {
        return TestBinding::WriteBytes(handle, buffer, count > 1 ? count - 1 : count, written);
    }
};

// Counts the searches the binding holds open.
class SearchCountingBinding : public TestBinding {
public:
    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override {
        int32_t result = TestBinding::FindFirst(pattern, search, entry);
        if (search.open) ++openSearches;
        return result;
    }
    void FindClose(SearchHandle& search) override {
        if (search.open) --openSearches;
        TestBinding::FindClose(search);
    }
    int openSearches = 0;
};

template <class Binding>
class WithBinding : public InTempFolder {
protected:
    std::vector<std::string> ReadLines(const std::string& name) {
        TextFile file;
        platform.BindFile(file, T(name));
        platform.OpenForReading(file);
        std::vector<std::string> lines;
        while (!platform.AtEndOfFile(file)) lines.push_back(S(platform.ReadLine(file)));
        platform.CloseFile(file);
        EXPECT_EQ(0, platform.TakeIoStatus());
        return lines;
    }

    // Reads every line and copies back the ones the test keeps, then what follows a Ctrl-Z.
    std::string Rewritten(const std::set<int>& dropped) {
        TextFile from, to;
        platform.BindFile(from, "in.txt");
        platform.OpenForReading(from);
        platform.BindFile(to, "out.txt");
        platform.CreateForWriting(to);
        for (int n = 0; !platform.AtEndOfFile(from); ++n) {
            Text line = platform.ReadLine(from);
            EXPECT_LE(line.length, kTextCapacity);
            if (dropped.count(n) == 0) platform.CopyLine(from, line, to);
        }
        platform.CopyRestOfFile(from, to);
        platform.CloseFile(from);
        platform.CloseFile(to);
        EXPECT_EQ(0, platform.TakeIoStatus());
        return ReadFile("out.txt");
    }

    void WriteLines(const std::string& name, const std::vector<std::string>& lines) {
        TextFile file;
        platform.BindFile(file, T(name));
        platform.CreateForWriting(file);
        for (const std::string& line : lines) platform.WriteLine(file, T(line));
        platform.CloseFile(file);
        ASSERT_EQ(0, platform.TakeIoStatus());
    }

    Binding binding;
    PlatformServices platform{binding};
    TextFile file;
};

using TextFileTest = WithBinding<TestBinding>;
using ShortWriteTest = WithBinding<ShortWriteBinding>;
using CheckedFailureDeathTest = WithBinding<TestBinding>;

struct ReadCase {
    const char* label;
    std::string content;
    std::vector<std::string> lines;
};

TEST_F(TextFileTest, ReadsLinesUpToEachLineEnd) {
    const std::string x127(127, 'x');
    const ReadCase cases[] = {
        {"CR LF, lone CR, lone LF", "a\r\nb\rc\nd\r\n", {"a", "b", "c", "d"}},
        {"last line without a line end", "one\r\ntwo", {"one", "two"}},
        {"empty lines", "\r\n\n\r", {"", "", ""}},
        {"empty file", "", {}},
        {"Ctrl-Z in mid-file hides the rest", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
        {"Ctrl-Z at a line start", "one\r\n\x1A\r\nmore", {"one"}},
        {"CR LF split across two buffer loads", x127 + "\r\ny", {x127, "y"}},
        {"300-byte line cut at 255", std::string(300, 'a') + "\r\nnext\r\n", {std::string(255, 'a'), "next"}},
        {"long line spanning several loads", std::string(600, 'b') + "\nc", {std::string(255, 'b'), "c"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("in.txt", c.content);
        EXPECT_EQ(c.lines, ReadLines("in.txt"));
    }
}

TEST_F(TextFileTest, CtrlZIsNeverConsumed) {
    WriteFile("in.txt", "one\x1Atwo\r\n");
    platform.BindFile(file, "in.txt");
    platform.OpenForReading(file);
    EXPECT_EQ("one", S(platform.ReadLine(file)));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(platform.AtEndOfFile(file));
        EXPECT_EQ("", S(platform.ReadLine(file)));
    }
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(TextFileTest, CopiedLinesComeBackWholeAndTheBytesAfterCtrlZUnchanged) {
    const std::string a255(255, 'a'), b256(256, 'b'), c600(600, 'c'), z200(200, 'z');
    const struct {
        const char* label;
        std::string in;
        std::set<int> dropped;
        std::string out;
    } cases[] = {
        {"lines of 255, 256 and 600 bytes", a255 + "\n" + b256 + "\r" + c600 + "\r\nend", {},
         a255 + "\r\n" + b256 + "\r\n" + c600 + "\r\nend\r\n"},
        {"a long line left out takes its rest along", "one\r\n" + c600 + "\r\ntwo\r\n", {1}, "one\r\ntwo\r\n"},
        {"a Ctrl-Z in a line ends the text; it and the rest follow the last line",
         "one\r\ntwo\x1Athree\r\n\x1A" + z200, {}, "one\r\ntwo\r\n\x1Athree\r\n\x1A" + z200},
        {"a Ctrl-Z after a long line", c600 + "\x1Arest", {}, c600 + "\r\n\x1Arest"},
        {"a Ctrl-Z after a long line left out", c600 + "\x1Arest", {0}, "\x1Arest"},
        {"nothing after the text", "one\r\n", {}, "one\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("in.txt", c.in);
        EXPECT_EQ(c.out, Rewritten(c.dropped));
    }
}

TEST_F(TextFileTest, DiskFileLinesWaitInBufferUntilFullOrClosed) {
    platform.BindFile(file, "out.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "hello");
    EXPECT_EQ("", ReadFile("out.txt"));

    std::string expected = "hello\r\n";
    for (int i = 0; i < 20; ++i) {
        platform.WriteLine(file, "123456789");
        expected += "123456789\r\n";
    }
    EXPECT_EQ(expected.substr(0, 128), ReadFile("out.txt"));
    platform.CloseFile(file);
    EXPECT_EQ(expected, ReadFile("out.txt"));
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(TextFileTest, ConsoleLinesAreOutAtOnce) {
    platform.ConsoleWriteLine("first");
    EXPECT_EQ("first\r\n", binding.Console());
    platform.ConsoleWriteLine(T(std::string(255, 'c')));
    EXPECT_EQ("first\r\n" + std::string(255, 'c') + "\r\n", binding.Console());
}

// A console line ends as the system's text does, a file line always with CR LF.
TEST_F(TextFileTest, ConsoleLinesTakeTheSystemsLineEnd) {
    binding.SetConsoleLineEnd("\n");
    platform.ConsoleWriteLine("first");
    platform.ConsoleWriteLine(T(std::string(255, 'c')));
    EXPECT_EQ("first\n" + std::string(255, 'c') + "\n", binding.Console());
    platform.BindFile(file, "out.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "line");
    platform.CloseFile(file);
    EXPECT_EQ("line\r\n", ReadFile("out.txt"));
}

// The log is the record: a console that cannot be written leaves no failure behind, and
// a failure pending from a file does not keep lines off the console.
TEST_F(TextFileTest, ConsoleIsBestEffort) {
    binding.SetFault({FaultKind::Write, 1, kWriteFault});
    platform.ConsoleWriteLine("lost");
    EXPECT_TRUE(binding.FaultMet());
    EXPECT_EQ(0, platform.TakeIoStatus());

    platform.BindFile(file, "closed.txt");
    platform.WriteLine(file, "pending");
    platform.ConsoleWriteLine("shown");
    EXPECT_EQ("shown\r\n", binding.Console());
    EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());
}

TEST_F(TextFileTest, NameWithAZeroByteNeverReachesTheSystem) {
    WriteFile("a.txt", "A");
    const Text cut = T(std::string("a.txt\0b", 7));
    platform.BindFile(file, cut);
    platform.OpenForReading(file);
    EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
    platform.EraseFile(file);
    EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
    EXPECT_TRUE(Exists("a.txt"));
    DirEntry entry;
    platform.SearchFirst(cut, kMaskEveryEntry, entry);
    EXPECT_EQ(kFileNotFound, platform.LastSystemError());
    EXPECT_FALSE(platform.SameFile(cut, "a.txt"));
    platform.RunProgram(cut, "");
    EXPECT_EQ(kFileNotFound, platform.LastSystemError());
    EXPECT_TRUE(binding.Starts().empty());
}

TEST_F(TextFileTest, ProbeReplaceMakesAndErasesTheCopyBesideTheTarget) {
    ASSERT_EQ(0, mkdir("sub", 0777));
    platform.ProbeReplace("sub/node.cfg");
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_FALSE(Exists("sub/orvane.new"));
    EXPECT_EQ("sub/orvane.new", S(platform.ReplacementCopyName("sub/node.cfg")));

    platform.ProbeReplace("gone/node.cfg");
    EXPECT_EQ(kPathNotFound, platform.TakeIoStatus());
}

TEST_F(TextFileTest, FlushToDiskWritesOutWithoutClosing) {
    platform.BindFile(file, "out.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "kept");
    platform.FlushToDisk(file);
    EXPECT_EQ("kept\r\n", ReadFile("out.txt"));
    platform.WriteLine(file, "more");
    platform.CloseFile(file);
    EXPECT_EQ("kept\r\nmore\r\n", ReadFile("out.txt"));
    EXPECT_EQ(0, platform.TakeIoStatus());

    platform.FlushToDisk(file);
    EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());
}

TEST_F(TextFileTest, AppendingCutsAtFirstCtrlZOfLastBlock) {
    const std::string x200(200, 'x');
    const struct {
        const char* label;
        std::string before;
        std::string after;
    } cases[] = {
        {"Ctrl-Z and what follows it removed", "old\r\n\x1Ajunk\x1A", "old\r\nnew\r\n"},
        {"no Ctrl-Z", "old\r\n", "old\r\nnew\r\n"},
        {"empty file", "", "new\r\n"},
        {"Ctrl-Z in the last 128 bytes of a longer file", x200 + "\x1Atail", x200 + "new\r\n"},
        {"Ctrl-Z before the last 128 bytes stays", "a\x1A" + x200, "a\x1A" + x200 + "new\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("log.txt", c.before);
        platform.BindFile(file, "log.txt");
        platform.OpenForAppending(file);
        platform.WriteLine(file, "new");
        platform.CloseFile(file);
        EXPECT_EQ(c.after, ReadFile("log.txt"));
        EXPECT_EQ(0, platform.TakeIoStatus());
    }
}

// Four files at most are open to append, whatever the system: one more is refused with
// status 4 before the system sees it, and never opened some other way. Opening an open
// file again, or closing one, gives its place back. Every write to such a file reaches
// the binding as an append with the file's name.
TEST_F(TextFileTest, FourFilesAtMostAreOpenToAppend) {
    TextFile files[5];
    for (int i = 0; i < 5; ++i) {
        WriteFile("log" + std::to_string(i) + ".txt", "");
        platform.BindFile(files[i], T("log" + std::to_string(i) + ".txt"));
    }
    for (int i = 0; i < 4; ++i) platform.OpenForAppending(files[i]);
    platform.OpenForAppending(files[1]);
    EXPECT_EQ(0, platform.TakeIoStatus());
    int operations = binding.FileOperations();
    platform.OpenForAppending(files[4]);
    EXPECT_EQ(kTooManyOpenFiles, platform.TakeIoStatus());
    EXPECT_EQ(operations, binding.FileOperations());
    platform.WriteLine(files[4], "refused");
    EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());

    platform.CloseFile(files[0]);
    platform.OpenForAppending(files[4]);
    platform.WriteLine(files[4], "appended");
    platform.CloseFile(files[4]);
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_EQ("appended\r\n", ReadFile("log4.txt"));
    EXPECT_EQ("AppendBytes log4.txt", binding.Operations()[binding.Operations().size() - 2]);
    for (int i = 1; i < 4; ++i) platform.CloseFile(files[i]);
    EXPECT_EQ(0, platform.TakeIoStatus());
}

// Every step of the open fails in turn, once and from then on: the open fails with the
// first failure and leaves the file closed, and an open that meets no fault cuts it.
TEST_F(TextFileTest, FailedCutAtCtrlZFailsTheOpen) {
    for (FaultLasts lasts : {FaultLasts::Once, FaultLasts::FromThenOn}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            WriteFile("log.txt", "old\x1Ajunk");
            platform.BindFile(file, "log.txt");
            binding.SetFault({FaultKind::AnyFileOperation, n, kAccessDenied, lasts});
            platform.OpenForAppending(file);
            bool faultMet = binding.FaultMet();
            binding.SetFault({});
            if (!faultMet) {
                EXPECT_EQ(0, platform.TakeIoStatus());
                EXPECT_EQ(9, n);  // open, seek to the end and back, two reads, seek, cut, seek
                platform.CloseFile(file);
                EXPECT_EQ(0, platform.TakeIoStatus());
                EXPECT_EQ("old", ReadFile("log.txt"));
                break;
            }
            EXPECT_EQ(kAccessDenied, platform.TakeIoStatus());
            platform.WriteLine(file, "x");
            EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());
        }
    }
}

TEST_F(TextFileTest, FailedOpenSetsSystemErrorAndLeavesFileClosed) {
    const struct {
        const char* name;
        void (PlatformServices::*open)(TextFile&);
        int32_t status;
    } cases[] = {
        {"missing.txt", &PlatformServices::OpenForReading, kFileNotFound},
        {"missing.txt", &PlatformServices::OpenForAppending, kFileNotFound},
        {"nodir/x.txt", &PlatformServices::OpenForReading, kPathNotFound},
        {"nodir/x.txt", &PlatformServices::CreateForWriting, kPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.BindFile(file, c.name);
        (platform.*c.open)(file);
        EXPECT_EQ(c.status, platform.TakeIoStatus());
        platform.CloseFile(file);
        EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());
    }
}

TEST_F(TextFileTest, NeverBoundFileGives102) {
    platform.OpenForReading(file);
    EXPECT_EQ(kFileNotBound, platform.TakeIoStatus());
    platform.CreateForWriting(file);
    EXPECT_EQ(kFileNotBound, platform.TakeIoStatus());
    platform.EraseFile(file);
    EXPECT_EQ(kFileNotBound, platform.TakeIoStatus());
}

TEST_F(TextFileTest, UseInWrongStateSetsItsStatus) {
    platform.BindFile(file, "f.txt");
    platform.ReadLine(file);
    EXPECT_EQ(kNotOpenForReading, platform.TakeIoStatus());
    EXPECT_TRUE(platform.AtEndOfFile(file));
    EXPECT_EQ(kNotOpenForReading, platform.TakeIoStatus());
    platform.WriteLine(file, "x");
    EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());

    platform.CreateForWriting(file);
    platform.ReadLine(file);
    EXPECT_EQ(kNotOpenForReading, platform.TakeIoStatus());
    EXPECT_TRUE(platform.AtEndOfFile(file));
    EXPECT_EQ(kNotOpenForReading, platform.TakeIoStatus());

    platform.OpenForReading(file);
    platform.WriteLine(file, "x");
    EXPECT_EQ(kNotOpenForWriting, platform.TakeIoStatus());
    platform.CloseFile(file);
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(TextFileTest, TakeIoStatusClearsIt) {
    platform.BindFile(file, "missing.txt");
    platform.OpenForReading(file);
    EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(TextFileTest, PendingFailureStopsReadsAndWrites) {
    WriteFile("in.txt", "a\r\nb\r\n");
    TextFile in, out, missing;
    platform.BindFile(in, "in.txt");
    platform.OpenForReading(in);
    platform.BindFile(out, "out.txt");
    platform.CreateForWriting(out);
    platform.BindFile(missing, "missing.txt");
    platform.OpenForReading(missing);

    int lines = 0;
    while (!platform.AtEndOfFile(in)) {
        platform.ReadLine(in);
        if (++lines > 5) break;
    }
    EXPECT_EQ(0, lines);
    EXPECT_EQ("", S(platform.ReadLine(in)));
    platform.WriteLine(out, "lost");
    platform.ReadLine(missing);  // closed, but the pending failure is not replaced
    EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());

    EXPECT_EQ("a", S(platform.ReadLine(in)));
    platform.CloseFile(out);
    EXPECT_EQ("", ReadFile("out.txt"));
    EXPECT_EQ(0, platform.TakeIoStatus());
}

// Each step runs with a failure pending, and the status is taken right after it: a
// step that succeeds must leave that failure as it was.
TEST_F(TextFileTest, OpensAndClosesActWhileFailurePendingAndReplaceItOnlyWhenFailing) {
    WriteFile("in.txt", "x\r\n");
    TextFile missing, out, in;
    platform.BindFile(missing, "missing.txt");
    platform.BindFile(out, "out.txt");
    platform.BindFile(in, "in.txt");
    const struct {
        const char* step;
        std::function<void()> act;
        bool outThere;
    } steps[] = {
        {"create", [&] { platform.CreateForWriting(out); }, true},
        {"close after writing", [&] { platform.CloseFile(out); }, true},
        {"open for reading", [&] { platform.OpenForReading(in); }, true},
        {"close after reading", [&] { platform.CloseFile(in); }, true},
        {"open for appending", [&] { platform.OpenForAppending(out); }, true},
        {"close after appending", [&] { platform.CloseFile(out); }, true},
        {"rename", [&] { platform.RenameFile(out, "moved.txt"); }, false},
        {"erase", [&] { platform.EraseFile(out); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        platform.OpenForReading(missing);
        s.act();
        EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
        EXPECT_EQ(s.outThere, Exists("out.txt"));
    }
    EXPECT_FALSE(Exists("moved.txt"));

    platform.OpenForReading(missing);
    platform.BindFile(file, "nodir/x.txt");
    platform.OpenForReading(file);
    EXPECT_EQ(kPathNotFound, platform.TakeIoStatus());
}

TEST_F(TextFileTest, OpeningAnOpenFileClosesItFirst) {
    platform.BindFile(file, "f.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "buffered");
    platform.OpenForReading(file);
    EXPECT_EQ("buffered", S(platform.ReadLine(file)));
    EXPECT_TRUE(platform.AtEndOfFile(file));
    platform.CloseFile(file);
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(ShortWriteTest, PartialWriteSets101) {
    platform.BindFile(file, "out.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "line");
    platform.CloseFile(file);
    EXPECT_EQ(kWriteFault, platform.TakeIoStatus());
}

TEST_F(TextFileTest, FailedWriteIsWriteErrorWhateverSystemSays) {
    platform.BindFile(file, "out.txt");
    platform.CreateForWriting(file);
    platform.WriteLine(file, "line");
    binding.SetFault({FaultKind::Write, 1, kAccessDenied});  // the write of the close
    platform.CloseFile(file);
    EXPECT_EQ(kWriteFault, platform.TakeIoStatus());
    platform.CloseFile(file);
    EXPECT_EQ(kFileNotOpen, platform.TakeIoStatus());
}

TEST_F(TextFileTest, EraseAndRenameUseTheBoundName) {
    WriteFile("a.txt", "A");
    WriteFile("b.txt", "B");
    platform.BindFile(file, "a.txt");
    platform.RenameFile(file, "b.txt");
    EXPECT_EQ(kAccessDenied, platform.TakeIoStatus());
    EXPECT_EQ("A", ReadFile("a.txt"));
    EXPECT_EQ("B", ReadFile("b.txt"));

    platform.RenameFile(file, "c.txt");
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_FALSE(Exists("a.txt"));
    platform.EraseFile(file);  // now names c.txt
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_FALSE(Exists("c.txt"));
    platform.EraseFile(file);
    EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
}

TEST_F(TextFileTest, CheckedFormsPassThroughOnSuccess) {
    WriteFile("in.txt", "line\r\n");
    platform.BindFile(file, "in.txt");
    platform.OpenForReading(file);
    EXPECT_FALSE(platform.AtEndOfFileChecked(file));
    EXPECT_EQ("line", S(platform.ReadLineChecked(file)));
    EXPECT_TRUE(platform.AtEndOfFileChecked(file));
    platform.CloseFileChecked(file);
    platform.CheckIoStatus();
}

// The report goes to standard output; the death test reads standard error.

TEST_F(CheckedFailureDeathTest, CloseAfterFailedCreateEndsRunWith103) {
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();
            platform.BindFile(file, "nodir/x.txt");
            platform.CreateForWriting(file);
            platform.TakeIoStatus();
            platform.CloseFileChecked(file);
        },
        ::testing::ExitedWithCode(103), "^Runtime error 103: I/O error 103\r\n$");
}

// A failure's status is the exit code where the system's rule says so, except for the
// codes the run ends with by itself: a scheduler must be able to tell them apart.
TEST_F(CheckedFailureDeathTest, StatusThatIsARunsOwnExitCodeEndsWithOne) {
    const struct {
        int32_t status;
        int exitCode;
    } cases[] = {{2, 2}, {10, 1}, {64, 1}, {73, 1}, {75, 1}, {101, 101}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                binding.ConsoleToStandardError();
                binding.SetFault({FaultKind::Open, 1, c.status});
                platform.BindFile(file, "any.txt");
                platform.CreateForWriting(file);
                platform.CheckIoStatus();
            },
            ::testing::ExitedWithCode(c.exitCode), "^Runtime error ")
            << c.status;
    }
}

TEST_F(CheckedFailureDeathTest, ReportNamesStatusAndOpenFilesAreFlushed) {
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();
            TextFile kept;
            platform.BindFile(kept, "kept.txt");
            platform.CreateForWriting(kept);
            platform.WriteLine(kept, "buffered");
            platform.BindFile(file, "missing.txt");
            platform.OpenForReading(file);
            platform.CheckIoStatus();
        },
        ::testing::ExitedWithCode(2), "^Runtime error 002: File not found\r\n$");
    EXPECT_EQ("buffered\r\n", ReadFile("kept.txt"));
}

TEST_F(CheckedFailureDeathTest, ReportEndsAsTheSystemsConsoleLines) {
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();
            binding.SetConsoleLineEnd("\n");
            platform.BindFile(file, "missing.txt");
            platform.OpenForReading(file);
            platform.CheckIoStatus();
        },
        ::testing::ExitedWithCode(2), "^Runtime error 002: File not found\n$");
}

TEST_F(CheckedFailureDeathTest, FailedCheckedWriteEndsRun) {
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();
            platform.BindFile(file, "out.txt");
            platform.OpenForReading(file);
            platform.TakeIoStatus();
            platform.WriteLineChecked(file, "x");
        },
        ::testing::ExitedWithCode(103), "Runtime error 103");
}

TEST_F(CheckedFailureDeathTest, TerminateProgramFlushesOpenFilesWithoutFurtherLine) {
    EXPECT_EXIT(
        {
            TextFile log;
            platform.BindFile(log, "log.txt");
            platform.CreateForWriting(log);
            platform.WriteLine(log, "last");
            platform.TerminateProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ("last\r\n", ReadFile("log.txt"));
}

// The end of a run after a checked failure, on a disk where every later step fails too:
// each file still open is put out and closed as far as it goes, nothing is tried twice,
// and the run ends with the status the failed close left.
TEST_F(CheckedFailureDeathTest, EndAfterFailureClosesEveryFileWhenEachStepFails) {
    const FaultRule everyStepFails{FaultKind::AnyFileOperation, 1, kAccessDenied, FaultLasts::FromThenOn};
    EXPECT_EXIT(
        {
            TextFile first;
            TextFile second;
            platform.BindFile(first, "first.txt");
            platform.CreateForWriting(first);
            platform.WriteLine(first, "buffered");
            platform.BindFile(second, "second.txt");
            platform.CreateForWriting(second);
            platform.WriteLine(second, "buffered");
            binding.ReportEndTo("end.txt");
            binding.SetFault(everyStepFails);
            platform.CloseFileChecked(first);
        },
        ::testing::ExitedWithCode(kAccessDenied), "");
    std::vector<std::string> operations;
    std::istringstream end(ReadFile("end.txt"));
    for (std::string line; std::getline(end, line);) operations.push_back(line);
    ASSERT_GE(operations.size(), 2u);
    EXPECT_EQ("WriteBytes first.txt", operations[1]);  // the first failure
    std::vector<std::string> after(operations.end() - 5, operations.end());
    EXPECT_EQ((std::vector<std::string>{"WriteBytes first.txt", "CloseHandle first.txt", "WriteBytes second.txt",
                                        "CloseHandle second.txt", "WriteBytes console"}),
              after);
}

class SearchTest : public WithBinding<SearchCountingBinding> {
protected:
    void SetUp() override {
        WithBinding::SetUp();
        WriteFile("a.txt", "12345");
        WriteFile("ro.txt", "");
        ASSERT_EQ(0, chmod("ro.txt", 0444));
        WriteFile(".hidden", "");
        ASSERT_EQ(0, mkdir("sub", 0777));
        ASSERT_EQ(0, mkdir(".hiddendir", 0777));
    }

    std::set<std::string> Search(const std::string& pattern, uint16_t mask) {
        DirEntry entry;
        std::set<std::string> names;
        platform.SearchFirst(T(pattern), mask, entry);
        for (; platform.LastSystemError() == 0; platform.SearchNext(entry)) names.insert(S(entry.Name));
        EXPECT_EQ(kNoMoreEntries, platform.LastSystemError());
        return names;
    }
};

TEST_F(SearchTest, MaskKeepsOutWhatItDoesNotAskFor) {
    using Names = std::set<std::string>;
    const struct {
        uint16_t mask;
        Names names;
    } cases[] = {
        {0, {"a.txt", "ro.txt"}},
        {kAttrReadOnly | kAttrArchive, {"a.txt", "ro.txt"}},
        {kAttrHidden, {"a.txt", "ro.txt", ".hidden"}},
        {kAttrDirectory, {"a.txt", "ro.txt", "sub"}},
        {kAttrHidden | kAttrDirectory, {"a.txt", "ro.txt", ".hidden", "sub", ".hiddendir"}},
        {63, {"a.txt", "ro.txt", ".hidden", "sub", ".hiddendir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(c.names, Search("*.*", c.mask));
    }
    EXPECT_EQ(0, binding.openSearches);
}

TEST_F(SearchTest, EntryCarriesFieldsOfItsFile) {
    DirEntry entry;
    platform.SearchFirst("a.txt", 0, entry);
    ASSERT_EQ(0, platform.LastSystemError());
    EXPECT_EQ("a.txt", S(entry.Name));
    EXPECT_EQ(5u, entry.Size);
    EXPECT_EQ(kAttrArchive, entry.Attributes);
    EXPECT_NE(0u, entry.PackedTime);
    platform.SearchFirst("ro.txt", 0, entry);
    ASSERT_EQ(0, platform.LastSystemError());
    EXPECT_EQ(kAttrArchive | kAttrReadOnly, entry.Attributes);
}

TEST_F(SearchTest, NothingFoundGivesSystemError) {
    const struct {
        const char* pattern;
        uint16_t mask;
        int32_t error;
    } cases[] = {
        {"missing.txt", 63, kNoMoreEntries},
        {"sub", 0, kNoMoreEntries},  // a directory that the mask keeps out
        {"nodir/*.*", 63, kPathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        DirEntry entry;
        platform.SearchFirst(c.pattern, c.mask, entry);
        EXPECT_EQ(c.error, platform.LastSystemError());
        platform.SearchNext(entry);
        EXPECT_EQ(kNoMoreEntries, platform.LastSystemError());
    }
    EXPECT_EQ(0, binding.openSearches);
    EXPECT_EQ(0, platform.TakeIoStatus());
}

TEST_F(SearchTest, TwoSearchesRunAtOnce) {
    std::set<std::string> listed;
    DirEntry entry;
    for (platform.SearchFirst("*.*", 0, entry); platform.LastSystemError() == 0; platform.SearchNext(entry)) {
        listed.insert(S(entry.Name));
        DirEntry check;
        Text pattern = entry.Name;
        pattern.bytes[0] = '?';  // a wildcard, so that this search is held open too
        platform.SearchFirst(pattern, 63, check);
        EXPECT_EQ(0, platform.LastSystemError());
        EXPECT_EQ(2, binding.openSearches);
    }
    EXPECT_EQ((std::set<std::string>{"a.txt", "ro.txt"}), listed);
    EXPECT_EQ(0, binding.openSearches);
}

TEST_F(SearchTest, AbandonedAndRestartedSearchesAreReleased) {
    {
        DirEntry entry;
        platform.SearchFirst("*.*", 63, entry);
        EXPECT_EQ(1, binding.openSearches);
        platform.SearchFirst("*.*", 63, entry);
        EXPECT_EQ(1, binding.openSearches);
    }
    EXPECT_EQ(0, binding.openSearches);
}

// Known packed values, so that the fields cannot trade places unnoticed: the packed
// value comes from the system on most bindings.
TEST(PackedTimeTest, KnownValuesBothWays) {
    const struct {
        uint32_t packed;
        DateTimeParts parts;
    } cases[] = {
        {0x2B9FBF7D, {2001, 12, 31, 23, 59, 58}},
        {0x00210000, {1980, 1, 1, 0, 0, 0}},
        {0x52CF528F, {2021, 6, 15, 10, 20, 30}},
        {0x265C6001, {1999, 2, 28, 12, 0, 2}},
        {0xFF9FBF7D, {2107, 12, 31, 23, 59, 58}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        DateTimeParts parts = UnpackDateTime(c.packed);
        EXPECT_EQ(c.parts.Year, parts.Year);
        EXPECT_EQ(c.parts.Month, parts.Month);
        EXPECT_EQ(c.parts.Day, parts.Day);
        EXPECT_EQ(c.parts.Hour, parts.Hour);
        EXPECT_EQ(c.parts.Minute, parts.Minute);
        EXPECT_EQ(c.parts.Second, parts.Second);
        EXPECT_EQ(c.packed, PackDateTime(c.parts));
    }
    DateTimeParts zero = UnpackDateTime(0);
    EXPECT_EQ(1980, zero.Year);
    EXPECT_EQ(0, zero.Month);
    EXPECT_EQ(0, zero.Day);
}

TEST_F(TextFileTest, ClockReadingsComeFromBinding) {
    binding.SetClock(2026, 12, 22, 13, 14, 16);
    CalendarDate date = platform.CurrentDate();
    TimeOfDay time = platform.CurrentTime();
    EXPECT_EQ(2026, date.Year);
    EXPECT_EQ(12, date.Month);
    EXPECT_EQ(22, date.Day);
    EXPECT_EQ(2, date.DayOfWeek);  // Tuesday
    EXPECT_EQ(13, time.Hour);
    EXPECT_EQ(14, time.Minute);
    EXPECT_EQ(16, time.Second);
}

TEST_F(TextFileTest, RunProgramReportsThroughLastSystemErrorOnly) {
    binding.SetProgramResult(kFileNotFound);
    platform.RunProgram("hatch", "-f news.zip");
    EXPECT_EQ(kFileNotFound, platform.LastSystemError());
    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("hatch", binding.Starts()[0].program);
    EXPECT_EQ("-f news.zip", binding.Starts()[0].tail);
    EXPECT_EQ(0, platform.TakeIoStatus());

    binding.SetProgramResult(0);
    platform.RunProgram("hatch", "");
    EXPECT_EQ(0, platform.LastSystemError());
}

}  // namespace
