#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "run/daily_guard.h"
#include "run/run_driver.h"
#include "state/run_log.h"
#include "state/status_title.h"
#include "unit/run_fixture.h"

namespace {

class RunLogTest : public RunFixture {
protected:
    // The fixture marks the log unusable to keep lines on the console. That is undone here, after
    // the base SetUp, which would otherwise set it again.
    void SetUp() override {
        RunFixture::SetUp();
        run.Log.LogUnusable = false;
        // Gives the stamp " 05.03.07 09:05:07 " in the expected texts: day, month and two-digit
        // year, then the time.
        binding.SetClock(2007, 3, 5, 9, 5, 7);
    }
};

TEST_F(RunLogTest, FirstRunMakesTheLogAndLaterRunsAppend) {
    OpenLog(platform, run.Log, "hatch.log");
    LogErrorLine(platform, run.Log, "DOS error #2");
    CloseLog(platform, run.Log);
    const std::string started = " 05.03.07 09:05:07 " + Banner() + ": started..\r\n";
    std::string first = " 05.03.07 09:05:07  * Made new log file\r\n" + started +
                        " 05.03.07 09:05:07 [err] DOS error #2\r\n"
                        " 05.03.07 09:05:07 End..\r\n\r\n";
    EXPECT_EQ(first, ReadFile("hatch.log"));
    EXPECT_EQ(first, binding.Console());

    RunLog again;
    OpenLog(platform, again, "hatch.log");
    CloseLog(platform, again);
    EXPECT_EQ(first + started + " 05.03.07 09:05:07 End..\r\n\r\n", ReadFile("hatch.log"));
}

TEST_F(RunLogTest, LongTextsAreCutToALineOf255Bytes) {
    OpenLog(platform, run.Log, "hatch.log");
    LogLine(platform, run.Log, T(std::string(240, 'x')));
    LogErrorLine(platform, run.Log, T(std::string(240, 'y')));
    std::vector<std::string> lines = binding.ConsoleLines();
    EXPECT_EQ(std::string(" 05.03.07 09:05:07 ") + std::string(236, 'x'), lines[2]);
    EXPECT_EQ(std::string(" 05.03.07 09:05:07 [err] ") + std::string(230, 'y'), lines[3]);
}

TEST_F(RunLogTest, LogThatCannotBeMadeLeavesTheConsole) {
    // Making the folder and removing it again proves that the name is free and that the log's path
    // leads nowhere.
    ASSERT_EQ(0, mkdir("nowhere", 0777));
    ASSERT_EQ(0, rmdir("nowhere"));
    OpenLog(platform, run.Log, "nowhere/hatch.log");
    LogLine(platform, run.Log, "work");
    CloseLog(platform, run.Log);
    EXPECT_TRUE(run.Log.LogUnusable);
    EXPECT_EQ(kExitDoneWithErrors, RunExitCode(run.Log));
    // Neither the banner nor the closing line appears, since OpenLog gave up before the one and
    // CloseLog has nothing to close.
    std::vector<std::string> expected = {" 05.03.07 09:05:07  ! I can't make log file!!!..",
                                         " 05.03.07 09:05:07 work"};
    EXPECT_EQ(expected, binding.ConsoleLines());
}

// An open refused for another reason than a missing file must not lead to making the log anew,
// which would empty it. The run goes on with the console, as when the log cannot be made.
TEST_F(RunLogTest, ExistingLogThatCannotBeReadIsNeverEmptied) {
    WriteFile("hatch.log", "history\r\n");
    binding.SetFault({FaultKind::Open, 1, kAccessDenied});  // the test open
    OpenLog(platform, run.Log, "hatch.log");
    LogLine(platform, run.Log, "work");
    CloseLog(platform, run.Log);
    EXPECT_TRUE(run.Log.LogUnusable);
    EXPECT_EQ("history\r\n", ReadFile("hatch.log"));
    EXPECT_EQ(2u, binding.ConsoleLines().size());
}

// Only the lines of something that did not happen make a run that ends normally end
// with 10; what it merely tells (a file still waiting for its FILE line) does not.
TEST_F(RunLogTest, OnlyLinesOfWhatDidNotHappenMarkTheRunUndone) {
    OpenLog(platform, run.Log, "hatch.log");
    LogLine(platform, run.Log, " -> File out/a.txt not found..");
    LogStatusLine(platform, run.Log, "Scaning area NEWS...[1]");
    EXPECT_EQ(kExitDone, RunExitCode(run.Log));

    using Write = void (*)(PlatformServices&, RunLog&, const Text&);
    // The three writers share one signature, so each can be tried through the same pointer type.
    const Write undone[] = {LogErrorLine, LogUndoneLine, ConsoleUndoneLine};
    for (Write write : undone) {
        // A new log for every writer, because a mark left by the one before would satisfy the
        // check for the next.
        RunLog log;
        write(platform, log, "did not happen");
        EXPECT_EQ(kExitDoneWithErrors, RunExitCode(log));
    }
}

// The report of a checked failure reaches the log as an error line before the run ends,
// after the lines still in the log's buffer.
TEST_F(RunLogTest, CheckedFailureIsKeptInTheLog) {
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();
            OpenLog(platform, run.Log, "hatch.log");
            LogLine(platform, run.Log, "work");
            TextFile missing;
            platform.BindFile(missing, "missing.cfg");
            platform.OpenForReading(missing);
            platform.CheckIoStatus();
        },
        ::testing::ExitedWithCode(2), "^( [0-9.:]+ [0-9:]+ .*\r\n)*Runtime error 002: File not found\r\n$");
    EXPECT_EQ(" 05.03.07 09:05:07  * Made new log file\r\n"
              " 05.03.07 09:05:07 " + Banner() + ": started..\r\n"
              " 05.03.07 09:05:07 work\r\n"
              " 05.03.07 09:05:07 [err] Runtime error 002: File not found\r\n",
              ReadFile("hatch.log"));
}

// Before the first hatch program a failing log write stays pending, for the next checked
// step to end the run with; once one has started, the log is given up wherever its write
// fails (a line that fills the buffer, the write-out before a start, the close), and the
// run goes on with the console alone.
TEST_F(RunLogTest, LogThatFailsIsGivenUpOnceAHatchProgramStarted) {
    using Step = void (*)(PlatformServices&, RunLog&);
    const struct {
        const char* where;
        Step step;
        bool endsTheRun;  // before a start: the close is checked, and ends the run at once
    } cases[] = {
        {"a line that fills the buffer",
         [](PlatformServices& p, RunLog& l) { LogLine(p, l, T(std::string(200, 'l'))); }, false},
        {"the write-out", [](PlatformServices& p, RunLog& l) { LogLine(p, l, "line"); WriteOutLog(p, l); }, false},
        {"the close", [](PlatformServices& p, RunLog& l) { LogLine(p, l, "line"); CloseLog(p, l); }, true},
    };
    const std::string note = " 05.03.07 09:05:07  ! Log file can't be written (DOS error #101), going on without it..";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        unlink("hatch.log");
        TestBinding files;  // the log's file system, which fails its writes
        TestBinding below(files);
        below.SetClock(2007, 3, 5, 9, 5, 7);
        PlatformServices services(below);
        RunLog log;
        OpenLog(services, log, "hatch.log");
        WriteOutLog(services, log);
        std::string before = ReadFile("hatch.log");

        if (!c.endsTheRun) {
            files.SetFault({FaultKind::Write, 1, kAccessDenied});
            c.step(services, log);
            EXPECT_EQ(kWriteFault, services.TakeIoStatus());  // left for the run to end with
            EXPECT_FALSE(log.LogUnusable);
        }

        services.RunProgram("hatch", "");
        files.SetFault({FaultKind::Write, 1, kAccessDenied});
        c.step(services, log);
        EXPECT_EQ(kNoError, services.TakeIoStatus());
        EXPECT_TRUE(log.LogUnusable);
        EXPECT_EQ(kExitDoneWithErrors, RunExitCode(log));
        LogLine(services, log, "after");
        CloseLog(services, log);
        std::vector<std::string> lines = below.ConsoleLines();
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), note));
        EXPECT_EQ(" 05.03.07 09:05:07 after", lines.back());
        EXPECT_EQ(before, ReadFile("hatch.log"));
        EXPECT_EQ(kNoError, services.TakeIoStatus());
    }
}

TEST_F(RunLogTest, StatusLinesAlsoSetTheMappedTitle) {
    OpenLog(platform, run.Log, "hatch.log");
    LogStatusLine(platform, run.Log, "Scaning area \x8D\xA5\xE2...[1]");
    EXPECT_EQ(" 05.03.07 09:05:07 Scaning area \x8D\xA5\xE2...[1]", binding.ConsoleLines().back());
    ASSERT_EQ(1u, binding.Titles().size());
    EXPECT_EQ(Banner() + ": Scaning area \xCD\xE5\xF2...[1]", binding.Titles()[0]);
}

TEST(StatusTitleTest, MapsCp866ToWindows1251) {
    // Pairs of input byte and expected result, mostly taken from the ends of the mapped ranges and
    // from the bytes excepted inside them.
    const uint8_t cases[][2] = {
        {0x80, 0xC0}, {0x9F, 0xDF}, {0xA0, 0xE0}, {0xAF, 0xEF}, {0xE0, 0xF0}, {0xEF, 0xFF}, {0xF0, 0xA8},
        {0xF1, 0xB8}, {0xB0, 0x20}, {0xBA, 0x20}, {0xC5, 0x20}, {0xDB, 0x20}, {0xDF, 0x20}, {0xFE, 0x20},
        {0xC4, 0x2D}, {0xB3, 0x7C}, {0xB4, 0x7C}, {0xC3, 0x7C}, {0xF2, 0xF2}, {0xFF, 0xFF}, {0x41, 0x41},
    };
    for (const auto& c : cases) EXPECT_EQ(c[1], MapTitleChar(c[0])) << int(c[0]);
    EXPECT_EQ(0, MapTitleText(Text()).length);
}

// The mapping's table row by row, a later row overriding an earlier one for the same
// byte; a byte no row names stays as it is.
TEST(StatusTitleTest, EveryByteMapsAsTheTableSays) {
    struct Row {
        int from, to;
        int shift;  // the result is c + shift, or
        int fixed;  // this byte where shift is 0
    };
    // The order matters: 0xC4 first falls in the row for 0xB0 to 0xDF and becomes a blank, then
    // its own row turns it into 0x2D. With the rows swapped the blank would win.
    const Row rows[] = {
        {0x80, 0xAF, 0x40, 0},    // capital letters and small letters to п
        {0xE0, 0xEF, 0x10, 0},    // small letters р to я
        {0xF0, 0xF0, 0, 0xA8},    // Ё
        {0xF1, 0xF1, 0, 0xB8},    // ё
        {0xFE, 0xFE, 0, 0x20},    // small filled square
        {0xB0, 0xDF, 0, 0x20},    // shading, box drawing and blocks
        {0xC4, 0xC4, 0, 0x2D},    // single horizontal line
        {0xB3, 0xB4, 0, 0x7C},    // single vertical line, and with a branch to the left
        {0xC3, 0xC3, 0, 0x7C},    // single vertical line with a branch to the right
    };
    Text all;
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        for (const Row& row : rows) {
            if (c >= row.from && c <= row.to) expected = row.shift != 0 ? c + row.shift : row.fixed;
        }
        EXPECT_EQ(expected, MapTitleChar(static_cast<uint8_t>(c))) << std::hex << c;
        // Zero is left out, and the bound keeps the text within its capacity.
        if (c > 0 && c <= kTextCapacity) AppendByte(all, static_cast<char>(c));
    }
    Text mapped = MapTitleText(all);
    ASSERT_EQ(all.length, mapped.length);
    // The text mapping has to agree with the byte mapping at each position and keep the length.
    for (int i = 0; i < all.length; ++i) {
        EXPECT_EQ(MapTitleChar(static_cast<uint8_t>(all[i])), static_cast<uint8_t>(mapped[i])) << i;
    }
}

class DailyGuardTest : public RunFixture {
protected:
    // Makes the flag and moves its modification time to 23:59 local time on the given day. A flag
    // of 21 December is then one minute short of the 22nd and must still count as another day.
    void FlagDated(int year, int month, int day) {
        WriteFile("EVERYDAY.FLG", "");
        struct tm when = {};
        // struct tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11.
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = day;
        when.tm_hour = 23;
        when.tm_min = 59;
        // Leaves daylight saving to mktime. A fixed 0 on a summer date could push 23:59 to 00:59
        // of the next day.
        when.tm_isdst = -1;
        struct utimbuf times = {mktime(&when), mktime(&when)};
        ASSERT_EQ(0, utime("EVERYDAY.FLG", &times));
    }
};

TEST_F(DailyGuardTest, RefusesOnlyWhenTheFlagIsDatedToday) {
    binding.SetClock(2026, 12, 22);
    // No flag has been made yet, and a missing flag lets the run go ahead.
    EXPECT_TRUE(MayRunToday(platform));
    struct {
        // The whole date is compared: the same day a year earlier does not hold the run back, and
        // neither does a date still to come.
        int year, month, day;
        bool may;
    } cases[] = {{2026, 12, 22, false}, {2026, 12, 21, true}, {2025, 12, 22, true}, {2027, 1, 3, true}};
    for (const auto& c : cases) {
        FlagDated(c.year, c.month, c.day);
        EXPECT_EQ(c.may, MayRunToday(platform)) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST_F(DailyGuardTest, RewriteMakesAnEmptyFlag) {
    FlagDated(2020, 1, 1);
    WriteFile("EVERYDAY.FLG", "junk");
    RewriteWorkFlag(platform, run.Log);
    EXPECT_EQ("", ReadFile("EVERYDAY.FLG"));
    // Success is silent, on the console and in the exit code.
    EXPECT_TRUE(binding.Console().empty());
    EXPECT_EQ(kExitDone, RunExitCode(run.Log));
}

TEST_F(DailyGuardTest, FlagThatCannotBeRewrittenIsReportedOnTheConsoleOnly) {
    // A directory of the same name makes it impossible to create the flag file, whatever the
    // rights of the user.
    ASSERT_EQ(0, mkdir("EVERYDAY.FLG", 0777));
    RewriteWorkFlag(platform, run.Log);
    EXPECT_EQ(std::vector<std::string>{"Error rewriting work flag!.."}, binding.ConsoleLines());
    // Nothing may stay pending, or the next checked operation would end the run over a failure
    // already reported.
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_EQ(kExitDoneWithErrors, RunExitCode(run.Log));
}

// Has no ready run state, unlike RunFixture: a complete run has to start from an untouched one.
class RunDriverTest : public InTempFolder {
protected:
    TestBinding binding;
    PlatformServices platform{binding};
};

// The log is written at its end wherever that is: what a hatch program appends to it
// meanwhile stays, also in the first run, which makes the log. (Lines still in the
// buffer when the program starts come after what it wrote.)
TEST_F(RunDriverTest, HatchProgramWritingToTheLogIsNeverWrittenOver) {
    const std::string kNote = "the hatch program was here\r\n";
    WriteFile("orvane.cfg", "POSTPROG post @FILE\r\nAREA NEWS\r\nFILE a.txt\r\nFILE b.txt\r\nEND\r\n");
    WriteFile("a.txt", "a");
    WriteFile("b.txt", "b");
    // Plays the hatch program at each start. The stream is a temporary, so the note is on disk
    // before the run goes on.
    binding.OnProgramStart([&] { std::ofstream("hatch.log", std::ios::app | std::ios::binary) << kNote; });
    RunState fresh(platform);
    // RunOrvane ends its process, so it runs in a child, and what the binding records there is
    // lost here. Only hatch.log tells what happened.
    EXPECT_EXIT(RunOrvane(fresh, kTestProgram), ::testing::ExitedWithCode(0), "");
    std::string log = ReadFile("hatch.log");
    int notes = 0;
    // Counts the notes and takes them out, wherever they landed among the run's own lines. What
    // remains must begin with the new-log line and still hold the closing one.
    for (size_t at; (at = log.find(kNote)) != std::string::npos; ++notes) log.erase(at, kNote.size());
    // One note for each FILE line, a.txt and b.txt.
    EXPECT_EQ(2, notes);
    EXPECT_EQ(0u, log.find(" 22.12.26 12:00:00  * Made new log file\r\n"));
    EXPECT_NE(std::string::npos, log.find(" 22.12.26 12:00:00 End..\r\n\r\n"));
}

// A stop request is acted on before a hatch program starts and once one has ended, and
// said once: the hatched line goes, every other line stays, and the flag is not written.
TEST_F(RunDriverTest, StopRequestFinishesTheWorkWithoutFurtherHatches) {
    const std::string kConfig =
        "POSTPROG post @FILE\r\nAREA NEWS\r\nFILE a.txt\r\nFILE b.txt\r\nEND\r\nAREA MORE\r\nFILE b.txt\r\nEND\r\n";
    const std::string kStopped = "[err] Stopped by request, the rest is left for the next run";
    const struct {
        bool beforeTheRun;  // else during the first hatch program
        size_t starts;
        std::string config;
    } cases[] = {
        {true, 0, kConfig},
        {false, 1, "POSTPROG post @FILE\r\nAREA NEWS\r\nFILE b.txt\r\nEND\r\nAREA MORE\r\nFILE b.txt\r\nEND\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beforeTheRun ? "before the run" : "during a hatch");
        WriteFile("orvane.cfg", kConfig);
        WriteFile("a.txt", "a");
        WriteFile("b.txt", "b");
        unlink("hatch.log");
        TestBinding stopped;
        stopped.ConsoleToStandardError();
        if (c.beforeTheRun) stopped.RequestStop();
        stopped.OnProgramStart([&] {
            stopped.RequestStop();
            stopped.RequestStop();
        });
        EXPECT_EXIT(
            {
                PlatformServices services(stopped);
                RunState fresh(services);
                RunOrvane(fresh, kTestProgram);
            },
            ::testing::ExitedWithCode(kExitDoneWithErrors), "");
        // The death test ran the run in a child: its starts are counted in the log.
        std::string log = ReadFile("hatch.log");
        size_t at = log.find(kStopped);
        EXPECT_NE(std::string::npos, at);
        EXPECT_EQ(std::string::npos, log.find(kStopped, at + 1));
        size_t starts = 0;
        for (size_t from = 0; (from = log.find("Executing ", from)) != std::string::npos; ++from) ++starts;
        EXPECT_EQ(c.starts, starts);
        EXPECT_EQ(c.config, ReadFile("orvane.cfg"));
        EXPECT_FALSE(Exists("EVERYDAY.FLG"));
    }
}

}  // namespace
