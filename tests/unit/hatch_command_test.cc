#include <sys/stat.h>

#include <ostream>

#include "hatching/hatch_command.h"
#include "hatching/line_options.h"
#include "unit/run_fixture.h"

namespace {

struct OptionsCase {
    const char* line;
    bool caseSensitive;
    const char* name;
    const char* description;
    const char* extra;
    bool deleteAfter;
    bool stay;
};

const OptionsCase kOptionCases[] = {
    {"c:\\out\\nodelist.zip -DESC \"Weekly list\" -OPTION \"-replace\" -DELETE", false, "C:\\OUT\\NODELIST.ZIP",
     "WEEKLY LIST", "-REPLACE", true, false},
    {"c:\\out\\nodelist.zip -DESC \"Weekly list\" -OPTION \"-replace\" -DELETE", true, "c:\\out\\nodelist.zip",
     "Weekly list", "-replace", true, false},
    {"a -desc \"Mixed Case\"", false, "A", "MIXED CASE", "", false, false},
    {"a -desc \"Mixed Case\"", true, "a", "Mixed Case", "", false, false},
    {"a -DESC Weekly list -DELETE", false, "A", "WEEKLY LIST -DELETE", "", true, false},
    {"a -DESC \"Do -STAY here\"", false, "A", "DO -STAY HERE", "", false, false},
    {"a -DESC \"Weekly\" -STAY", false, "A", "WEEKLY", "", false, true},
    {"a -DESC \"\" -OPTION \"-r\"", false, "A", "", "-R", false, false},
    {"a -OPTION \"-a -b\"", false, "A", "", "-A -B", false, false},
    {"a -OPTION -a -b", false, "A", "", "-B", false, false},
    {"a -OPTION", false, "A", "", "-OPTION", false, false},
    {"a -stays -DESCRIPTION", false, "A", "RIPTION", "", false, true},
    {"a -OPTION \"-X\" -DESC \"d\"", true, "a", "d", "-X", false, false},
};

// The case's name in test listings: its line, and how the system takes names.
void PrintTo(const OptionsCase& c, std::ostream* out) {
    *out << "[" << c.line << "] " << (c.caseSensitive ? "as written" : "upper case");
}

class LineOptionsTest : public RunFixture, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(LineOptionsTest, ReadsTheFourOptions) {
    const OptionsCase& c = GetParam();
    binding.SetCaseSensitive(c.caseSensitive);
    LineOptions options;
    options.StayInConfig = !c.stay;  // nothing may carry over from an earlier line
    options.Description = "left over";
    EXPECT_EQ(c.name, S(ParseLineOptions(run, T(c.line), options)));
    EXPECT_EQ(c.description, S(options.Description));
    EXPECT_EQ(c.extra, S(options.ExtraOptions));
    EXPECT_EQ(c.deleteAfter, options.DeleteAfter);
    EXPECT_EQ(c.stay, options.StayInConfig);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineOptionsTest, ::testing::ValuesIn(kOptionCases));

class HatchCommandTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        mkdir("out", 0777);
    }
    void MakeFile(const std::string& name, size_t size) { WriteFile(name, std::string(size, 'x')); }
};

TEST_F(HatchCommandTest, BuildsTheCommandOfTheWorkedExample) {
    binding.SetCaseSensitive(false);
    mkdir("OUT", 0777);
    MakeFile("OUT/NODELIST.ZIP", 900);
    run.Config.PostProgram = "hatch.exe -f @FILE -a @AREA -d @DESC";
    run.Config.AppendDescription = "-long \"@DESC\"";
    job.AreaTag = "NODELIST";
    job.MaxFiles = 5;

    EXPECT_TRUE(ProcessFileLine(run, job, "out/nodelist.zip -DESC \"Weekly list\" -OPTION \"-replace\" -DELETE"));

    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("hatch.exe", binding.Starts()[0].program);
    EXPECT_EQ("-f OUT/NODELIST.ZIP -a NODELIST -d WEEKLY LIST -long \"WEEKLY LIST\" -REPLACE", binding.Starts()[0].tail);
    std::vector<std::string> expected = {
        " -> Hatching file OUT/NODELIST.ZIP [900/1]",
        "Executing hatch.exe -f OUT/NODELIST.ZIP -a NODELIST -d WEEKLY LIST -long \"WEEKLY LIST\" -REPLACE",
        " -> Deleting file OUT/NODELIST.ZIP",
    };
    EXPECT_EQ(expected, LogTexts());
    EXPECT_FALSE(Exists("OUT/NODELIST.ZIP"));
}

TEST_F(HatchCommandTest, PlainLineLeavesDescMacroAndEndsInABlank) {
    MakeFile("out/a.zip", 10);
    run.Config.PostProgram = "post @file @area @DESC @FILE";
    run.Config.AppendDescription = "never @DESC";
    job.AreaTag = "SOFT";
    EXPECT_TRUE(ProcessFileLine(run, job, "out/a.zip"));
    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("out/a.zip SOFT @DESC @FILE ", binding.Starts()[0].tail);
    EXPECT_EQ(" -> Hatching file out/a.zip [10/0]", LogTexts()[0]);
}

TEST_F(HatchCommandTest, EachDescribedFileCarriesItsOwnDescription) {
    MakeFile("out/a", 1);
    MakeFile("out/b", 1);
    MakeFile("out/c", 1);
    run.Config.PostProgram = "post @FILE";
    run.Config.AppendDescription = "-d \"@DESC\"";
    ProcessFileLine(run, job, "out/a -DESC \"first\"");
    ProcessFileLine(run, job, "out/b -DESC \"second\"");
    ProcessFileLine(run, job, "out/c -DELETE");
    ASSERT_EQ(3u, binding.Starts().size());
    EXPECT_EQ("out/a -d \"first\" ", binding.Starts()[0].tail);
    EXPECT_EQ("out/b -d \"second\" ", binding.Starts()[1].tail);
    EXPECT_EQ("out/c ", binding.Starts()[2].tail);
    EXPECT_EQ("-d \"@DESC\"", S(run.Config.AppendDescription));
}

// Only a hatch program that started and ended with 0 lets -DELETE erase the file; one that
// did not start leaves the FILE line for the next run.
TEST_F(HatchCommandTest, OutcomeOfTheHatchProgramDecidesTheFilesFate) {
    const struct {
        int32_t startError;
        ProgramOutcome outcome;
        bool hatched;
        const char* lastLine;
        bool fileStays;
    } cases[] = {
        {0, {false, 0}, true, " -> Deleting file out/a", false},
        {2, {false, 0}, false, "[err] DOS error #2", true},
        {8, {false, 0}, false, "[err] DOS error #8", true},
        {0, {false, 1}, false, "[err] Hatch program ended with exit code 1", true},
        {0, {false, 0xC0000005u}, false, "[err] Hatch program ended with exit code 3221225477", true},
        {0, {true, 9}, false, "[err] Hatch program ended by signal 9", true},
    };
    run.Config.PostProgram = "post @FILE";
    for (const auto& c : cases) {
        MakeFile("out/a", 1);
        binding.SetProgramResult(c.startError, c.outcome);
        size_t logged = LogTexts().size();
        EXPECT_EQ(c.hatched, ProcessFileLine(run, job, "out/a -DELETE")) << c.lastLine;
        std::vector<std::string> texts = LogTexts();
        ASSERT_EQ(logged + 3, texts.size()) << c.lastLine;
        EXPECT_EQ("Executing post out/a ", texts[logged + 1]);
        EXPECT_EQ(c.lastLine, texts.back());
        EXPECT_EQ(c.fileStays, Exists("out/a")) << c.lastLine;
    }
}

// The command: the program ("p" repeated), a blank, the padding, a blank, out/longer (5
// bytes longer than @FILE), the description appended, the blank the command always gets
// and the extra options.
struct LengthCase {
    const char* what;
    size_t programMost, tailMost;  // 0, 0: this machine's
    size_t programLength;
    size_t padding;
    const char* options;   // the -OPTION value, "" for none
    const char* appended;  // APPENDDESC, with the description "d"
    bool starts;
};

const LengthCase kLengthCases[] = {
    {"255 bytes with the blank", 0, 0, 1, 241, "", "", true},
    {"256 bytes with the blank", 0, 0, 1, 242, "", "", false},
    {"255 bytes with options", 0, 0, 1, 239, "-r", "", true},
    {"256 bytes with options", 0, 0, 1, 240, "-r", "", false},
    {"the replacement cut", 0, 0, 1, 243, "", "", false},
    {"APPENDDESC up to the edge", 0, 0, 1, 236, "", "-d @DESC", true},
    {"APPENDDESC over the edge", 0, 0, 1, 237, "", "-d @DESC", false},
    {"a DOS tail of 126", 79, 126, 1, 114, "", "", true},
    {"a DOS tail of 127", 79, 126, 1, 115, "", "", false},
    {"a DOS name of 79", 79, 126, 79, 1, "", "", true},
    {"a DOS name of 80", 79, 126, 80, 1, "", "", false},
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.what; }

class CommandLengthTest : public HatchCommandTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CommandLengthTest, StartsOnlyACommandThatFitsWhole) {
    const LengthCase& c = GetParam();
    binding.SetCommandLimits(c.programMost, c.tailMost);
    MakeFile("out/longer", 1);
    std::string program(c.programLength, 'p');
    run.Config.PostProgram = T(program + " " + std::string(c.padding, 'x') + " @FILE");
    ASSERT_EQ(program.size() + c.padding + 7, run.Config.PostProgram.length);
    run.Config.AppendDescription = T(c.appended);
    std::string line = "out/longer -DELETE";
    if (*c.options != 0) line += std::string(" -OPTION \"") + c.options + "\"";
    if (*c.appended != 0) line += " -DESC \"d\"";

    EXPECT_EQ(c.starts, ProcessFileLine(run, job, T(line))) << c.what;

    std::string tail = std::string(c.padding, 'x') + " out/longer";
    if (*c.appended != 0) tail += " -d d";
    tail += std::string(" ") + c.options;
    std::vector<std::string> texts = LogTexts();
    if (c.starts) {
        ASSERT_EQ(1u, binding.Starts().size());
        EXPECT_EQ(program, binding.Starts()[0].program);
        EXPECT_EQ(tail, binding.Starts()[0].tail);
        if (c.tailMost == 0) EXPECT_EQ(255u, program.size() + 1 + tail.size());
        EXPECT_FALSE(Exists("out/longer"));
    } else {
        EXPECT_TRUE(binding.Starts().empty());
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ("[err] Hatch command too long for out/longer", texts[1]);
        EXPECT_TRUE(Exists("out/longer"));
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, CommandLengthTest, ::testing::ValuesIn(kLengthCases));

TEST_F(HatchCommandTest, ValuesThatHoldMacroTextsReachTheProgramAsTheyAre) {
    MakeFile("out/@area", 1);
    run.Config.PostProgram = "post -f @FILE -a @AREA -d @DESC";
    run.Config.AppendDescription = "-x @DESC";
    job.AreaTag = "@DESC";
    EXPECT_TRUE(ProcessFileLine(run, job, "out/@area -DESC \"@FILE\""));
    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("-f out/@area -a @DESC -d @FILE -x @FILE ", binding.Starts()[0].tail);
}

TEST_F(HatchCommandTest, PathTheCommandCannotCarryIsRefusedBeforeTheQuotas) {
    binding.SetInterpreterSpecialBytes("&%");
    MakeFile("out/a&b", 1);
    MakeFile("out/tab\tname", 1);
    MakeFile("out/plain", 1);
    run.Config.PostProgram = "post @FILE";
    job.MaxFiles = 1;
    EXPECT_FALSE(ProcessFileLine(run, job, "out/a&b -DELETE"));
    EXPECT_FALSE(ProcessFileLine(run, job, "out/tab\tname"));
    EXPECT_TRUE(ProcessFileLine(run, job, "out/plain"));
    std::vector<std::string> texts = LogTexts();
    EXPECT_EQ(" -> File out/a&b has a name that can't be hatched..", texts[0]);
    EXPECT_EQ(" -> File out/tab\tname has a name that can't be hatched..", texts[1]);
    EXPECT_EQ(" -> Hatching file out/plain [1/1]", texts[2]);
    EXPECT_TRUE(Exists("out/a&b"));
    EXPECT_TRUE(run.Log.Undone);
}

TEST(HatchablePathTest, RefusesBlanksQuotesControlBytesAndTheInterpretersBytes) {
    const struct {
        const char* path;
        const char* special;
        bool hatchable;
    } cases[] = {
        {"out/A.ZIP", "", true},
        {"out/\x80\xA0.TXT", "", true},
        {"out/*.zip", "", true},
        {"out/a&b.zip", "", true},
        {"out/a&b.zip", "&|<>^%;,=", false},
        {"out/100%.zip", "&|<>^%;,=", false},
        {"out/a=b", "&|<>^%;,=", false},
        {"out/(a)!.zip", "&|<>^%;,=", true},
        {"out/A B.ZIP", "", false},
        {"out/A\"B", "", false},
        {"out/A\tB", "", false},
        {"out/A\x1F", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.hatchable, IsHatchablePath(T(c.path), T(c.special))) << c.path;
}

TEST_F(HatchCommandTest, MissingFileIsNotHatched) {
    EXPECT_FALSE(ProcessFileLine(run, job, "out/none.zip -STAY"));
    EXPECT_TRUE(binding.Starts().empty());
    EXPECT_EQ(std::vector<std::string>{" -> File out/none.zip not found.."}, LogTexts());
    EXPECT_FALSE(run.Log.Undone);  // a FILE line waiting for its file is normal
}

TEST_F(HatchCommandTest, DeleteLeavesAFileTheHatchProgramTookAway) {
    MakeFile("out/a", 1);
    run.Config.PostProgram = "post @FILE";
    binding.OnProgramStart([] { remove("out/a"); });
    EXPECT_TRUE(ProcessFileLine(run, job, "out/a -DELETE"));
    EXPECT_EQ(2u, LogTexts().size());  // hatching and executing lines only
}

TEST_F(HatchCommandTest, FailedDeleteIsLoggedAndTheRunGoesOn) {
    MakeFile("out/a", 1);
    run.Config.PostProgram = "post @FILE";
    binding.SetFault({FaultKind::Erase, 1, kAccessDenied});
    EXPECT_TRUE(ProcessFileLine(run, job, "out/a -DELETE"));
    std::vector<std::string> texts = LogTexts();
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ(" -> Deleting file out/a", texts[2]);
    EXPECT_EQ("[err] Can't delete file out/a", texts[3]);
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_TRUE(Exists("out/a"));
}

TEST_F(HatchCommandTest, WildcardPathHatchesWithTheFirstMatchsSize) {
    MakeFile("out/one.zip", 7);
    run.Config.PostProgram = "post @FILE";
    EXPECT_TRUE(ProcessFileLine(run, job, "out/*.zip"));
    EXPECT_EQ(" -> Hatching file out/*.zip [7/0]", LogTexts()[0]);
    EXPECT_EQ("out/*.zip ", binding.Starts()[0].tail);
}

}  // namespace
