#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "config/line_words.h"
#include "run/rewrite_pass.h"
#include "hatching/area_line.h"
#include "state/configuration_guard.h"
#include "run/run_driver.h"
#include "unit/run_fixture.h"

namespace {

// The configuration opened as the run driver opens it; true when it opened.
bool TryOpenForReading(PlatformServices& platform, TextFile& file) {
    platform.OpenForReading(file);
    return platform.TakeIoStatus() == 0;
}

class RewritePassTest : public RunFixture {
protected:
    // Runs the pass over the configuration; gives the configuration it leaves.
    std::string Rewrite(const std::string& configuration) {
        WriteFile("orvane.cfg", configuration);
        platform.BindFile(run.ConfigFile, "orvane.cfg");
        EXPECT_TRUE(TryOpenForReading(platform, run.ConfigFile));
        TakeConfigurationStamp(run);
        RewriteConfiguration(run);
        // Holds on both ways out of the pass, whether the work file was renamed over the
        // configuration or the configuration was left alone.
        EXPECT_FALSE(Exists("orvane.tmp"));
        return ReadFile("orvane.cfg");
    }
};

TEST_F(RewritePassTest, EmptyConfigurationStaysEmpty) {
    // With no lines there is no area to scan, so the loading message is the whole log.
    EXPECT_EQ("", Rewrite(""));
    EXPECT_EQ(std::vector<std::string>{"Loading configuration file orvane.cfg"}, LogTexts());
}

TEST_F(RewritePassTest, GlobalLinesComeBackWholeWithCrLf) {
    // 300 bytes is more than a 255-byte text holds, so a line cut on its way through the pass
    // would show in the comparison.
    std::string longLine(300, 'L');
    // The input ends its lines in four ways: LF, CR alone, CR LF and, for the last line, nothing.
    // Each comes out as CR LF.
    EXPECT_EQ("; comment\r\nPOSTPROG x\r\n" + longLine + "\r\nlast\r\n",
              Rewrite("; comment\nPOSTPROG x\r" + longLine + "\r\nlast"));
}

TEST_F(RewritePassTest, SettingsReachOnlyTheSectionsBelowThem) {
    WriteFile("a", "1");
    WriteFile("b", "1");
    // A setting holds from its line until the next one replaces it, so ONE runs "first" and TWO
    // runs "second". The third follows the last section and starts nothing. The first is also
    // indented and in small letters, which must not matter.
    Rewrite("  postprog   first @FILE  \r\nAREA ONE\r\nFILE a\r\nEND\r\nPOSTPROG second @FILE\r\n"
            "AREA TWO\r\nFILE b\r\nEND\r\nPOSTPROG third\r\n");
    ASSERT_EQ(2u, binding.Starts().size());
    EXPECT_EQ("first", binding.Starts()[0].program);
    // Two of the three blanks belong to the setting. The third follows the tail even when the
    // setting ends without a blank, as in "ONE b.zip " in a later test.
    EXPECT_EQ("a   ", binding.Starts()[0].tail);  // the setting keeps its trailing blanks
    EXPECT_EQ("second", binding.Starts()[1].program);
}

// FILE lines go once their file is hatched, and stay if the file is missing or the line carries
// -STAY. The line for the empty directory goes unless it has -STAY, while full/ stays and gets a
// Skip line for new.zip just above it. Other lines in and after the section are copied as they
// are.
TEST_F(RewritePassTest, KeepRuleOfADueArea) {
    WriteFile("hatched.zip", "h");
    WriteFile("kept.zip", "k");
    mkdir("empty", 0777);
    mkdir("full", 0777);
    WriteFile("full/new.zip", "n");
    run.Config.PostProgram = "post @FILE";
    // Kept lines stand in both the input and the expected output, Dropped lines only in the input,
    // Added lines only in the output.
    enum Fate { Kept, Dropped, Added };
    const struct {
        const char* line;
        Fate fate;
    } lines[] = {
        {"AREA NEWS", Kept},
        {"FILE hatched.zip", Dropped},
        {"FILE missing.zip", Kept},
        {"  FILE kept.zip -STAY", Kept},
        {"DIRECTORY empty/", Dropped},
        {"DIRECTORY empty/ -STAY", Kept},
        {"Skip new.zip", Added},
        {"DIRECTORY full/", Kept},
        {"SKIP old.zip", Kept},
        {"", Kept},
        {";FILE hatched.zip", Kept},
        {"   ", Kept},
        {"  ; indented", Kept},
        {"OTHER words", Kept},
        {"POSTPROG inside", Kept},
        {"AREA STRAY", Kept},
        {"END ", Kept},
        {" END", Kept},
        {"end", Kept},
        {"FILE after.zip", Kept},
    };
    std::string in, out;
    // Both texts come from the one table, so the order of its rows is the order of lines in the
    // file.
    for (const auto& l : lines) {
        if (l.fate != Added) in += std::string(l.line) + "\r\n";
        if (l.fate != Dropped) out += std::string(l.line) + "\r\n";
    }
    EXPECT_EQ(out, Rewrite(in));
    // One start each for hatched.zip, kept.zip and full/new.zip.
    EXPECT_EQ(3u, binding.Starts().size());
    // A POSTPROG line inside a section is copied but does not change the setting.
    EXPECT_EQ("post @FILE", S(run.Config.PostProgram));
    // AREA STRAY stands inside the first section, so it is not counted as a section of its own.
    EXPECT_EQ(1, run.AreaOrdinal);
}

// The hatching stops during the second hatch program, inside a directory scan: what was
// hatched is written as usual, and every line not yet acted on comes back as it is.
TEST_F(RewritePassTest, LinesAfterTheHatchingStoppedComeBackAsTheyAre) {
    WriteFile("a.zip", "a");
    WriteFile("b.zip", "b");
    mkdir("dir", 0777);
    for (const char* name : {"dir/1", "dir/2", "dir/3"}) WriteFile(name, "x");
    mkdir("late", 0777);
    WriteFile("late/new", "n");
    run.Config.PostProgram = "post @FILE";
    binding.OnProgramStart([&] {
        if (binding.Starts().size() == 2) run.HatchingStopped = true;
    });
    std::vector<std::string> listed;  // in the order the scan meets them
    DirEntry entry;
    for (platform.SearchFirst(T("dir/*.*"), kMaskPlainFiles, entry); platform.LastSystemError() == 0;
         platform.SearchNext(entry)) {
        listed.push_back(S(entry.Name));
    }
    enum Fate { Kept, Dropped, Added };
    const struct {
        std::string line;
        Fate fate;
    } lines[] = {
        {"AREA ONE", Kept},
        {"FILE a.zip", Dropped},
        {"Skip " + listed[0], Added},
        {"DIRECTORY dir/", Kept},  // its scan stopped after the second entry
        {"FILE b.zip", Kept},
        {"DIRECTORY late/", Kept},
        {"END", Kept},
        {"AREA TWO", Kept},
        {"FILE b.zip", Kept},
        {"FILE", Kept},
        {"END", Kept},
    };
    std::string in, out;
    for (const auto& l : lines) {
        if (l.fate != Added) in += l.line + "\r\n";
        if (l.fate != Dropped) out += l.line + "\r\n";
    }
    EXPECT_EQ(out, Rewrite(in));
    EXPECT_EQ(2u, binding.Starts().size());
}

// Tuesday is weekday 2, so WEEKLY 1 is not due and NEWS keeps its FILE line although a.zip exists.
// In "NOW 2 WEEKLY 2" the first 2 is the file limit and the last one the weekday, so NOW is due
// and is scanned.
TEST_F(RewritePassTest, AreaThatIsNotDueIsCopiedUnchanged) {
    WriteFile("a.zip", "a");
    // The test clock stands on Tuesday 22 December 2026.
    std::string in = "AREA NEWS WEEKLY 1\r\nFILE a.zip\r\nDIRECTORY x/\r\nEND\r\nAREA NOW 2 WEEKLY 2\r\nEND\r\n";
    EXPECT_EQ(in, Rewrite(in));
    EXPECT_TRUE(binding.Starts().empty());
    EXPECT_EQ("Scaning area NOW...[2]", LogTexts()[2]);
}

// Without END the section of ONE runs on: AREA TWO is copied as an ordinary line, and b.zip is
// hatched under the tag ONE. Its FILE line is then dropped as usual.
TEST_F(RewritePassTest, SectionWithoutEndTakesTheNextSectionsLines) {
    WriteFile("b.zip", "b");
    run.Config.PostProgram = "post @AREA @FILE";
    EXPECT_EQ("AREA ONE\r\nAREA TWO\r\nEND\r\n", Rewrite("AREA ONE\r\nAREA TWO\r\nFILE b.zip\r\nEND\r\n"));
    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("ONE b.zip ", binding.Starts()[0].tail);
}

// The work file in a memory file system, the configuration on disk: the new configuration
// is copied beside the old one and renamed over it.
TEST_F(RewritePassTest, ReplacesAConfigurationOnAnotherFileSystem) {
    // Must be a writable array, since mkdtemp puts the name it chose in place of the X's.
    char pattern[] = "/dev/shm/orvane-unit-XXXXXX";
    struct stat shm, here;
    // Equal device numbers would mean a plain rename works, and the copying would not be tried at
    // all.
    if (stat("/dev/shm", &shm) != 0 || stat(".", &here) != 0 || shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // A full path, because the working directory changes before the pass and a bare name would
    // then point into the memory file system.
    std::string config = folder_ + "/orvane.cfg";
    WriteFile(config, "; old\nAREA A\nFILE gone.zip\nEND\n");
    std::string elsewhere = mkdtemp(pattern);
    // The work file's name carries no folder, so the working directory decides which file system
    // it is made on.
    ASSERT_EQ(0, chdir(elsewhere.c_str()));
    run.Config.ConfigFileName = T(config);
    platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
    ASSERT_TRUE(TryOpenForReading(platform, run.ConfigFile));
    TakeConfigurationStamp(run);
    RewriteConfiguration(run);
    EXPECT_FALSE(Exists("orvane.tmp"));
    // Go back before the removal: the checks after it use names relative to the test's folder.
    ASSERT_EQ(0, chdir(folder_.c_str()));
    system(("rm -rf '" + elsewhere + "'").c_str());
    // gone.zip does not exist, so its line stays. The LF line ends alone make the result differ
    // from the input and force the replacement.
    EXPECT_EQ("; old\r\nAREA A\r\nFILE gone.zip\r\nEND\r\n", ReadFile("orvane.cfg"));
    EXPECT_FALSE(Exists("orvane.new"));
}

// The new configuration stands where the old one stood: a read-only one stays read-only,
// and one reached through a symbolic link, also across file systems, is replaced where
// the link leads, so the link stays.
TEST_F(RewritePassTest, ReplacedConfigurationKeepsItsRightsAndItsLink) {
    ASSERT_EQ(0, mkdir("real", 0777));
    ASSERT_EQ(0, symlink("real/node.cfg", "orvane.cfg"));
    for (bool acrossDevices : {false, true}) {
        SCOPED_TRACE(acrossDevices ? "across file systems" : "one file system");
        // In the second round the file is still 0440 from the first and has to become writable
        // again. In the first round it does not exist yet, so the result is not checked.
        chmod("real/node.cfg", 0640);
        WriteFile("real/node.cfg", "; old\n");  // a LF that becomes CR LF: replaced
        ASSERT_EQ(0, chmod("real/node.cfg", 0440));
        // Failing the first replace as if the devices differed leads to the copying without
        // needing a second file system.
        if (acrossDevices) binding.SetFault({FaultKind::Replace, 1, kNotSameDevice});
        run.Config.ConfigFileName = "orvane.cfg";
        platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
        ASSERT_TRUE(TryOpenForReading(platform, run.ConfigFile));
        TakeConfigurationStamp(run);
        RewriteConfiguration(run);
        struct stat info;
        // lstat looks at the link itself; the stat after it follows the link to the file in real/.
        ASSERT_EQ(0, lstat("orvane.cfg", &info));
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        ASSERT_EQ(0, stat("real/node.cfg", &info));
        EXPECT_EQ(0440u, info.st_mode & 07777);
        EXPECT_EQ("; old\r\n", ReadFile("orvane.cfg"));
        // The copy is made beside the file the link leads to, so it is looked for in real/ and not
        // next to the link.
        EXPECT_FALSE(Exists("real/orvane.new"));
        EXPECT_FALSE(Exists("orvane.tmp"));
    }
}

// A pass that would write back the configuration it read leaves it alone: not replaced,
// not put on disk again, its file and its time as they were, the work file gone. Line
// ends other than CR LF, a last line without one, or a line the pass adds or drops
// make a new configuration, as before.
TEST_F(RewritePassTest, ConfigurationThatWouldComeBackUnchangedIsLeftAlone) {
    mkdir("soft", 0777);
    WriteFile("soft/old.zip", "o");
    run.Config.PostProgram = "post @FILE";
    const std::string seen = "AREA SOFT\r\nDIRECTORY soft/ -STAY\r\nSKIP old.zip\r\nEND\r\n";
    const struct {
        const char* what;
        std::string in;
        bool replaced;
    } cases[] = {
        {"nothing new", seen, false},
        {"nothing new, bytes after a Ctrl-Z", seen + "\x1A tail\r\n", false},
        {"empty", "", false},
        {"LF line ends", "AREA SOFT\nDIRECTORY soft/ -STAY\nSKIP old.zip\nEND\n", true},
        {"a last line without its end", seen + "; last", true},
        {"a CR alone", "; one\r; two\r\n", true},
        {"a long line", "; " + std::string(300, 'l') + "\r\n" + seen, false},
        {"a long line ending in LF", "; " + std::string(300, 'l') + "\n" + seen, true},
        {"a Ctrl-Z right after a line", seen + "; last\x1A tail", true},
        {"a file to hatch", "AREA SOFT\r\nDIRECTORY soft/ -STAY\r\nEND\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("orvane.cfg", c.in);
        struct stat before;
        ASSERT_EQ(0, stat("orvane.cfg", &before));
        size_t operations = binding.Operations().size();
        run.AreaOrdinal = 0;
        run.ReadyForHatching = false;
        platform.BindFile(run.ConfigFile, "orvane.cfg");
        ASSERT_TRUE(TryOpenForReading(platform, run.ConfigFile));
        TakeConfigurationStamp(run);
        RewriteConfiguration(run);
        EXPECT_FALSE(Exists("orvane.tmp"));
        std::vector<std::string> steps(binding.Operations().begin() + operations, binding.Operations().end());
        bool synced = std::find(steps.begin(), steps.end(), "SyncToDisk orvane.tmp") != steps.end();
        bool replacedByName = std::find(steps.begin(), steps.end(), "ReplaceName orvane.tmp orvane.cfg") != steps.end();
        EXPECT_EQ(c.replaced, synced);
        EXPECT_EQ(c.replaced, replacedByName);
        struct stat after;
        ASSERT_EQ(0, stat("orvane.cfg", &after));
        if (!c.replaced) {
            EXPECT_EQ(c.in, ReadFile("orvane.cfg"));
            EXPECT_EQ(before.st_ino, after.st_ino);
            EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
        }
    }
}

// A run that changes no line and starts no hatch program has nothing to keep apart when
// someone else writes the configuration meanwhile: it leaves their text, no orvane.rej.
TEST_F(RewritePassTest, RunThatChangesNothingKeepsNothingApart) {
    const std::string seen = "AREA SOFT\r\nSKIP old.zip\r\nEND\r\n";
    const std::string theirs = seen + "; written meanwhile\r\n";
    binding.OnFileOpen([&](const std::string& name) {
        if (name == "orvane.tmp") WriteFile("orvane.cfg", theirs);
    });
    EXPECT_EQ(theirs, Rewrite(seen));
    binding.OnFileOpen(nullptr);
    EXPECT_FALSE(Exists("orvane.rej"));
    EXPECT_EQ(kExitDone, RunExitCode(run.Log));
}

// The tag is the first word, and up to two numbers after it become the limits. "NEWS  3   900
// WEEKLY 1 5" gives 3 and 900, and the numbers behind WEEKLY stay in the rest. A 0 is not taken as
// a limit, so "0 900 DAILY" stays whole.
TEST(AreaLineTest, TakesTagLimitsAndSchedule) {
    struct {
        const char* text;
        const char* tag;
        int maxFiles, maxBytes;
        const char* rest;
    } cases[] = {
        {"NEWS", "NEWS", 0, 0, ""},
        {"NEWS 3", "NEWS", 3, 0, ""},
        {"NEWS  3   900 WEEKLY 1 5", "NEWS", 3, 900, "WEEKLY 1 5"},
        {"NEWS 0 900 DAILY", "NEWS", 0, 0, "0 900 DAILY"},
        {"NEWS 2 DAILY", "NEWS", 2, 0, "DAILY"},
        {"WEEKLYNEWS", "WEEKLYNEWS", 0, 0, ""},
        {"NEWS STRAY DAILY", "NEWS", 0, 0, "STRAY DAILY"},
    };
    for (const auto& c : cases) {
        AreaLine line = ReadAreaLine(c.text);
        EXPECT_EQ(c.tag, S(line.Tag)) << c.text;
        EXPECT_EQ(c.maxFiles, line.MaxFiles) << c.text;
        EXPECT_EQ(c.maxBytes, line.MaxBytes) << c.text;
        EXPECT_EQ(c.rest, S(line.Rest)) << c.text;
    }
    // END closes the section only when it is what remains after the tag and limits. Standing
    // first, it is a tag like another.
    EXPECT_TRUE(SectionEndsAtAreaLine(ReadAreaLine("NEWS 5 END")));
    EXPECT_FALSE(SectionEndsAtAreaLine(ReadAreaLine("END")));
}

// Only the first letter of the value counts, in either case. Where start and result are equal the
// line must leave the flag alone: the bare keyword, a tab in place of the blank, and a commented
// line. A keyword followed only by blanks does set the flag to false.
TEST(YesValueTest, FollowsTheYesRule) {
    struct {
        const char* line;
        bool start;
        bool result;
    } cases[] = {
        {"DOSERROR Y", false, true},     {"doserror yes", false, true}, {"DOSERROR Y N", false, true},
        {"DOSERROR N", true, false},     {"DOSERROR 1", true, false},   {"DOSERROR   ", true, false},
        {"DOSERROR", true, true},        {"DOSERROR\tY", false, false}, {"  DOSERROR  y", false, true},
        {";DOSERROR Y", false, false},
    };
    for (const auto& c : cases) {
        bool flag = c.start;
        ReadKeywordFlag("DOSERROR", flag, c.line);
        EXPECT_EQ(c.result, flag) << c.line;
    }
}

}  // namespace
