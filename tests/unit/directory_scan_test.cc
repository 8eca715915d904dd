#include <sys/stat.h>

#include <algorithm>

#include "hatching/directory_scan.h"
#include "hatching/skip_list.h"
#include "hatching/skip_section.h"
#include "unit/run_fixture.h"

namespace {

class SkipListTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        run.Config.ConfigFileName = "orvane.cfg";
    }
};

// The first section has no end line, so the AREA line inside it starts no section.
const char kSectionWithoutEnd[] =
    "AREA ONE\r\n"
    "SKIP one.zip\r\n"
    "AREA INSIDE\r\n"
    "skip inside.zip\r\n"
    "END\r\n"
    "AREA TWO END\r\n"
    "SKIP empty.zip\r\n"
    "AREA THREE\r\n"
    "SKIP three.zip\r\n"
    "SKIP trailing.zip \r\n"
    "  SKIP    spaced.zip\r\n"
    "SKIP\r\n"  // names an entry called SKIP: the rest of a one-word line is the word
    "END\r\n";

TEST_F(SkipListTest, FindsSectionsAsTheAreaProcessorDelimitsThem) {
    WriteFile("orvane.cfg", kSectionWithoutEnd);
    struct {
        int ordinal;
        const char* name;
        bool allowed;
    } cases[] = {
        {1, "ONE.ZIP", false},   {1, "INSIDE.ZIP", false}, {1, "THREE.ZIP", true},
        {2, "EMPTY.ZIP", true},  {3, "THREE.ZIP", false},  {3, "three.zip", false},
        {3, "ONE.ZIP", true},    {3, "TRAILING.ZIP", true}, {4, "THREE.ZIP", true},
        {3, "SPACED.ZIP", false}, {3, "SKIP", false},
    };
    for (const auto& c : cases) {
        run.AreaOrdinal = c.ordinal;
        EXPECT_EQ(c.allowed, StreamingSkipListAllows(run, c.name)) << c.ordinal << " " << c.name;
    }
}

TEST_F(SkipListTest, ConfigurationThatCannotBeOpenedEndsTheRun) {
    run.AreaOrdinal = 1;
    EXPECT_EXIT(StreamingSkipListAllows(run, "A.ZIP"), ::testing::ExitedWithCode(2), "");
}

class DirectoryScanTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        run.Config.PostProgram = "post @FILE";
        run.AreaOrdinal = 1;
        mkdir("soft", 0777);
        OpenWorkFile();
    }
};

TEST_F(DirectoryScanTest, HatchesWhatNoSkipLineNamesAndWritesSkipLines) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nDIRECTORY soft/\r\nSKIP readme.txt\r\nEND\r\n");
    WriteFile("soft/README.TXT", "r");
    WriteFile("soft/A.ZIP", "aa");
    mkdir("soft/sub", 0777);
    WriteFile("soft/.hidden", "h");
    EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/"));
    EXPECT_EQ("Skip A.ZIP\r\n", WorkFileText());
    ASSERT_EQ(1u, binding.Starts().size());
    EXPECT_EQ("soft/A.ZIP ", binding.Starts()[0].tail);
    EXPECT_EQ(" -> Scaning directory soft/...", LogTexts()[0]);
}

TEST_F(DirectoryScanTest, NamesThatCannotReachTheHatchProgramAreLeftAlone) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    WriteFile("soft/two words.zip", "x");
    EXPECT_TRUE(ProcessDirectoryLine(run, job, "soft/ -STAY"));
    EXPECT_TRUE(job.Options.StayInConfig);
    EXPECT_EQ("", WorkFileText());
    EXPECT_TRUE(binding.Starts().empty());
    EXPECT_EQ(" -> File soft/two words.zip has a name that can't be hatched..", LogTexts()[1]);
}

TEST_F(DirectoryScanTest, FileThatVanishesAfterTheListingIsPassedOver) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    WriteFile("soft/A.ZIP", "a");
    // Gone while the skip list is looked up, after the listing named it.
    binding.OnFileOpen([](const std::string& name) {
        if (name == "orvane.cfg") remove("soft/A.ZIP");
    });
    EXPECT_TRUE(ProcessDirectoryLine(run, job, "soft/"));
    EXPECT_TRUE(binding.Starts().empty());
    EXPECT_EQ(" -> File soft/A.ZIP not found..", LogTexts().back());
    EXPECT_EQ("", WorkFileText());
}

TEST_F(DirectoryScanTest, MissingDirectoryHatchesNothing) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    EXPECT_TRUE(ProcessDirectoryLine(run, job, "nowhere/"));
    EXPECT_EQ(1u, LogTexts().size());
}

TEST_F(DirectoryScanTest, UpperCasesNamesWhereTheSystemDoes) {
    binding.SetCaseSensitive(false);
    mkdir("SOFT", 0777);
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    WriteFile("SOFT/B.ZIP", "b");
    EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/ -desc \"x\""));
    EXPECT_EQ("Skip B.ZIP\r\n", WorkFileText());
    EXPECT_EQ(" -> Scaning directory SOFT/...", LogTexts()[0]);
}

// A file whose hatch program could not be started, or ended otherwise than with 0, waits
// for the next run: no Skip line, and the line stays. Only a hatch that ended well gets one.
TEST_F(DirectoryScanTest, EntryWaitsUntilItsHatchProgramEndsWell) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    WriteFile("soft/A.ZIP", "a");
    for (ProgramOutcome failed : {ProgramOutcome{false, 3}, ProgramOutcome{true, 9}}) {
        binding.SetProgramResult(0, failed);
        EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/ -DELETE"));
    }
    binding.SetProgramResult(2);
    EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/ -DELETE"));
    EXPECT_EQ("[err] Hatch program ended with exit code 3", LogTexts()[3]);
    EXPECT_EQ("[err] DOS error #2", LogTexts().back());
    EXPECT_TRUE(Exists("soft/A.ZIP"));
    binding.SetProgramResult(0);
    EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/"));
    EXPECT_EQ("Skip A.ZIP\r\n", WorkFileText());
}

// "Skip " and a name of 251 bytes would be cut and never match the entry again; a path
// longer than a text would name another file.
TEST_F(DirectoryScanTest, NameWhoseSkipLineOrPathWouldBeCutIsNotHatched) {
    WriteFile("orvane.cfg", "AREA SOFT\r\nEND\r\n");
    std::string fits(250, 'f');
    std::string over(251, 'o');
    WriteFile("soft/" + fits, "1");
    WriteFile("soft/" + over, "2");
    mkdir("softer", 0777);
    WriteFile("softer/" + fits, "3");
    run.Config.PostProgram = "post @AREA";
    EXPECT_FALSE(ProcessDirectoryLine(run, job, "soft/"));
    EXPECT_TRUE(ProcessDirectoryLine(run, job, "softer/"));
    EXPECT_EQ("Skip " + fits + "\r\n", WorkFileText());
    EXPECT_EQ(1u, binding.Starts().size());
    std::vector<std::string> texts = LogTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     (" -> File soft/" + over + " has a name that can't be hatched..").substr(0, 236)));
    EXPECT_EQ((" -> File softer/" + fits).substr(0, 236), texts.back());
}

}  // namespace
