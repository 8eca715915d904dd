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
    job.StayInConfig = !c.stay;  // nothing may carry over from an earlier line
    job.Description = "left over";
    EXPECT_EQ(c.name, S(ParseLineOptions(run, job, T(c.line))));
    EXPECT_EQ(c.description, S(job.Description));
    EXPECT_EQ(c.extra, S(job.ExtraOptions));
    EXPECT_EQ(c.deleteAfter, job.DeleteAfter);
    EXPECT_EQ(c.stay, job.StayInConfig);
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

TEST_F(HatchCommandTest, ProgramThatCannotStartIsReportedAndCountsAsHatched) {
    MakeFile("out/a", 1);
    run.Config.PostProgram = "missing @FILE";
    binding.SetProgramResult(2);
    EXPECT_TRUE(ProcessFileLine(run, job, "out/a"));
    EXPECT_EQ("[err] DOS error #2", LogTexts().back());
}

TEST_F(HatchCommandTest, MissingFileIsNotHatched) {
    EXPECT_FALSE(ProcessFileLine(run, job, "out/none.zip -STAY"));
    EXPECT_TRUE(binding.Starts().empty());
    EXPECT_EQ(std::vector<std::string>{" -> File out/none.zip not found.."}, LogTexts());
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
