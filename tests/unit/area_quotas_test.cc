#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hatching/area_quotas.h"
#include "hatching/hatch_command.h"
#include "unit/run_fixture.h"

namespace {

class AreaQuotasTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        run.Config.PostProgram = "post @FILE";
    }

    // Runs FILE lines for the names in order; gives the names that were hatched.
    std::string HatchAll(const std::vector<std::string>& names) {
        std::string hatched;
        for (const std::string& name : names) {
            if (ProcessFileLine(run, job, T(name))) hatched += name;
        }
        return hatched;
    }

    void MakeFiveFiles() {
        WriteFile("A", std::string(300, 'a'));
        WriteFile("C", std::string(800, 'c'));
        WriteFile("D", std::string(100, 'd'));
        WriteFile("E", std::string(50, 'e'));
    }
};

TEST_F(AreaQuotasTest, BothLimitsAreTheMostThatPasses) {
    MakeFiveFiles();
    job.MaxFiles = 2;
    job.MaxBytes = 1000;
    EXPECT_EQ("AD", HatchAll({"A", "B", "C", "D", "E"}));
    std::vector<std::string> texts = LogTexts();
    EXPECT_EQ(" -> Hatching file A [300/1]", texts[0]);
    EXPECT_EQ(" -> File B not found..", texts[2]);
    EXPECT_EQ(" -> Hatching file D [100/2]", texts[3]);
    EXPECT_EQ(5u, texts.size());
}

TEST_F(AreaQuotasTest, WithoutCountLimitOnlyBytesRefuse) {
    MakeFiveFiles();
    job.MaxBytes = 1000;
    EXPECT_EQ("ADE", HatchAll({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(" -> Hatching file E [50/0]", LogTexts()[5]);
    EXPECT_EQ(450, job.BytesHatched);
}

TEST_F(AreaQuotasTest, FileThatReachesTheByteLimitExactlyIsAdmitted) {
    WriteFile("exact", std::string(1000, 'x'));
    WriteFile("one", "1");
    job.MaxBytes = 1000;
    EXPECT_EQ("exact", HatchAll({"exact", "one"}));
}

TEST_F(AreaQuotasTest, CountLimitRefusesWithoutLookingTheFileUp) {
    WriteFile("a", "1");
    job.MaxFiles = 1;
    EXPECT_EQ("a", HatchAll({"a", "missing", "a"}));
    EXPECT_EQ(2u, LogTexts().size());  // no not-found line for the refused missing file
}

TEST_F(AreaQuotasTest, NegativeLimitsRefuseEverything) {
    WriteFile("a", "1");
    job.MaxFiles = -1;
    EXPECT_EQ("", HatchAll({"a"}));
    job.MaxFiles = 0;
    job.MaxBytes = -5;
    EXPECT_EQ("", HatchAll({"a"}));
}

TEST_F(AreaQuotasTest, SizesBeyondFourGigabytesAreCountedInFull) {
    int fd = open("big", O_CREAT | O_WRONLY, 0666);
    ASSERT_EQ(0, ftruncate(fd, 5000000000LL));  // sparse: takes no room
    close(fd);
    WriteFile("small", "1");
    job.MaxBytes = 2147483647;
    EXPECT_EQ("small", HatchAll({"big", "small"}));
    EXPECT_EQ("[err] File big is larger than the area's byte limit, never hatched", LogTexts()[0]);
    job.MaxBytes = 0;
    EXPECT_EQ("big", HatchAll({"big"}));
    EXPECT_EQ(" -> Hatching file big [5000000000/0]", LogTexts()[3]);
}

// Only a file that no run can take says so, and it uses up nothing of the limits; one
// refused because this run's bytes are used up, or by a negative limit, waits silently.
TEST_F(AreaQuotasTest, FileLargerThanTheByteLimitByItselfIsTheOnlyOneReported) {
    WriteFile("fits", std::string(600, 'f'));
    WriteFile("over", std::string(1001, 'o'));
    job.MaxFiles = 5;
    job.MaxBytes = 1000;
    EXPECT_EQ(Admission::NeverFits, QuotasAllow(run, job, "over"));
    EXPECT_EQ(Admission::Admitted, QuotasAllow(run, job, "fits"));
    EXPECT_EQ(Admission::Refused, QuotasAllow(run, job, "fits"));  // 1200 would pass the limit
    EXPECT_EQ(1, job.FilesHatched);
    EXPECT_EQ(600, job.BytesHatched);
    job.MaxBytes = -1;
    EXPECT_EQ(Admission::Refused, QuotasAllow(run, job, "over"));
    std::vector<std::string> expected = {"[err] File over is larger than the area's byte limit, never hatched"};
    EXPECT_EQ(expected, LogTexts());
    EXPECT_EQ(kExitDoneWithErrors, RunExitCode(run.Log));
}

TEST_F(AreaQuotasTest, DirectoryCountsAsFound) {
    ASSERT_EQ(0, mkdir("folder", 0777));
    EXPECT_EQ(Admission::Admitted, QuotasAllow(run, job, "folder"));
}

}  // namespace
