// ReplaceTarget: in one step, across file systems through a copy beside the target, and
// in two steps where the system's rename cannot replace; each with every step failing.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/services/platform_services.h"
#include "unit/test_binding.h"

namespace {

// The platform over a test binding, which lies over another one: the file systems, to
// which a test may give a fault of their own (another device for the first replace).
class ReplaceTest : public InTempFolder {
protected:
    // The new file written through `file` as the run writes its work file, and closed:
    // what the replace then knows it wrote.
    void WriteLines(const std::string& name, const std::vector<std::string>& lines) {
        platform.BindFile(file, T(name));
        platform.CreateForWriting(file);
        for (const std::string& line : lines) platform.WriteLine(file, T(line));
        platform.CloseFile(file);
        ASSERT_EQ(0, platform.TakeIoStatus());
    }

    // An old target and the closed new file, bound and ready to replace it.
    void LayOut(const std::string& target) {
        binding.SetFault({});
        system.SetFault({});
        unlink("orvane.new");
        unlink("sub/orvane.new");
        WriteFile(target, "old\r\n");
        WriteLines("work.tmp", {"new"});
    }

    // The operations since `from` that put content in place or on disk.
    std::vector<std::string> PlacingSteps(size_t from) {
        std::vector<std::string> steps;
        for (size_t i = from; i < binding.Operations().size(); ++i) {
            const std::string& step = binding.Operations()[i];
            for (const char* kind : {"ReplaceName", "RenameFile", "EraseName", "SyncToDisk"}) {
                if (step.rfind(kind, 0) == 0) steps.push_back(step);
            }
        }
        return steps;
    }

    void SetUp() override {
        InTempFolder::SetUp();
        ASSERT_EQ(0, mkdir("sub", 0777));
    }

    TestBinding system;
    TestBinding binding{system};
    PlatformServices platform{binding};
    TextFile file;
};

TEST_F(ReplaceTest, PutsClosedFileInPlaceOfTarget) {
    for (bool oneStep : {true, false}) {
        binding.SetReplacesInOneStep(oneStep);
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(oneStep ? "one step, " : "two steps, ") +
                         (targetExists ? "over an old target" : "no target yet"));
            LayOut("target.cfg");
            if (!targetExists) unlink("target.cfg");
            platform.ReplaceTarget(file, "target.cfg");
            EXPECT_EQ(0, platform.TakeIoStatus());
            EXPECT_EQ("new\r\n", ReadFile("target.cfg"));
            EXPECT_FALSE(Exists("work.tmp"));
            EXPECT_EQ("target.cfg", S(file.name));
        }
    }
}

TEST_F(ReplaceTest, RefusesOpenFile) {
    WriteFile("target.cfg", "old\r\n");
    platform.BindFile(file, "work.tmp");
    platform.CreateForWriting(file);
    platform.ReplaceTarget(file, "target.cfg");
    EXPECT_EQ(kAccessDenied, platform.TakeIoStatus());
    EXPECT_EQ("old\r\n", ReadFile("target.cfg"));
    EXPECT_TRUE(Exists("work.tmp"));
}

TEST_F(ReplaceTest, CopiesBesideTargetAcrossFileSystems) {
    const struct {
        const char* target;
        const char* copy;
    } cases[] = {
        {"target.cfg", "orvane.new"},
        {"sub/target.cfg", "sub/orvane.new"},
        {"x\\target.cfg", "x\\orvane.new"},  // one name on this system, a path elsewhere
        {"c:target.cfg", "c:orvane.new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        WriteFile(c.target, "old\r\n");
        WriteLines("work.tmp", {"new", std::string(300, 'n')});
        system.SetFault({FaultKind::Replace, 1, kNotSameDevice});
        size_t start = binding.Operations().size();
        platform.ReplaceTarget(file, c.target);
        EXPECT_EQ(0, platform.TakeIoStatus());
        EXPECT_EQ("new\r\n" + std::string(255, 'n') + "\r\n", ReadFile(c.target));
        EXPECT_FALSE(Exists("work.tmp"));
        EXPECT_FALSE(Exists(c.copy));
        // The copy is on disk before it replaces the target, and the source goes last.
        std::string target = c.target;
        EXPECT_EQ((std::vector<std::string>{"ReplaceName work.tmp " + target, std::string("SyncToDisk ") + c.copy,
                                            std::string("ReplaceName ") + c.copy + " " + target, "EraseName work.tmp"}),
                  PlacingSteps(start));
    }
}

// Every step of a replace across file systems fails in turn, once and from then on.
TEST_F(ReplaceTest, EveryFailingStepAcrossFileSystemsLeavesTargetOrReplacesIt) {
    for (FaultLasts lasts : {FaultLasts::Once, FaultLasts::FromThenOn}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            LayOut("target.cfg");
            system.SetFault({FaultKind::Replace, 1, kNotSameDevice});
            binding.SetFault({FaultKind::AnyFileOperation, n, kWriteFault, lasts});
            platform.ReplaceTarget(file, "target.cfg");
            int32_t status = platform.TakeIoStatus();
            if (!binding.FaultMet()) {
                EXPECT_EQ(0, status);
                EXPECT_EQ("new\r\n", ReadFile("target.cfg"));
                EXPECT_GT(n, 8);
                break;
            }
            SCOPED_TRACE(binding.FailedOperation());
            if (binding.FailedOperation() == "EraseName work.tmp") {
                // The copy stands in the target's place: a source that will not go stays.
                EXPECT_EQ(0, status);
                EXPECT_EQ("new\r\n", ReadFile("target.cfg"));
                EXPECT_EQ("new\r\n", ReadFile("work.tmp"));
                EXPECT_FALSE(Exists("orvane.new"));
                continue;
            }
            EXPECT_EQ(kWriteFault, status);
            EXPECT_EQ("old\r\n", ReadFile("target.cfg"));
            EXPECT_EQ("new\r\n", ReadFile("work.tmp"));
            // Once, the copy is erased again; a lasting fault may keep it there.
            if (lasts == FaultLasts::Once) EXPECT_FALSE(Exists("orvane.new"));
        }
    }
}

TEST_F(ReplaceTest, InTwoStepsTheNewContentIsWholeOnTheTargetsDriveBeforeTheTargetGoes) {
    binding.SetReplacesInOneStep(false);
    const struct {
        const char* target;
        std::vector<std::string> steps;
    } cases[] = {
        // Beside the target already: erase, then rename at once.
        {"target.cfg", {"EraseName target.cfg", "RenameFile work.tmp target.cfg"}},
        // Elsewhere, perhaps on another drive: a copy beside the target first.
        {"sub/target.cfg",
         {"SyncToDisk sub/orvane.new", "EraseName sub/target.cfg", "RenameFile sub/orvane.new sub/target.cfg",
          "EraseName work.tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        LayOut(c.target);
        size_t start = binding.Operations().size();
        platform.ReplaceTarget(file, c.target);
        EXPECT_EQ(0, platform.TakeIoStatus());
        EXPECT_EQ("new\r\n", ReadFile(c.target));
        EXPECT_FALSE(Exists("work.tmp"));
        EXPECT_FALSE(Exists("sub/orvane.new"));
        EXPECT_EQ(c.steps, PlacingSteps(start));
    }
}

// Every step of a two-step replace fails in turn, once and from then on. The target is
// the old one until it is erased; after that, the new content is whole under a known
// name: the work file beside the target, or the copy "orvane.new" beside it.
TEST_F(ReplaceTest, EveryFailingStepInTwoStepsLeavesTheOldTargetOrTheNewContentWhole) {
    binding.SetReplacesInOneStep(false);
    const struct {
        const char* target;
        const char* known;
    } cases[] = {{"target.cfg", "work.tmp"}, {"sub/target.cfg", "sub/orvane.new"}};
    for (const auto& c : cases) {
        for (FaultLasts lasts : {FaultLasts::Once, FaultLasts::FromThenOn}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE(std::string(c.target) + " " + std::to_string(n));
                LayOut(c.target);
                binding.SetFault({FaultKind::AnyFileOperation, n, kAccessDenied, lasts});
                platform.ReplaceTarget(file, c.target);
                int32_t status = platform.TakeIoStatus();
                if (!binding.FaultMet()) {
                    EXPECT_EQ(0, status);
                    EXPECT_EQ("new\r\n", ReadFile(c.target));
                    break;
                }
                const std::string& failed = binding.FailedOperation();
                SCOPED_TRACE(failed);
                if (failed == "EraseName work.tmp") {
                    EXPECT_EQ(0, status);  // the copy is in place; the source stays
                    EXPECT_EQ("new\r\n", ReadFile(c.target));
                    continue;
                }
                EXPECT_EQ(failed.rfind("WriteBytes", 0) == 0 ? kWriteFault : kAccessDenied, status);
                if (failed.rfind("RenameFile", 0) == 0) {
                    EXPECT_FALSE(Exists(c.target));
                    EXPECT_EQ("new\r\n", ReadFile(c.known));
                } else {
                    EXPECT_EQ("old\r\n", ReadFile(c.target));
                    if (lasts == FaultLasts::Once) EXPECT_FALSE(Exists("sub/orvane.new"));
                }
                EXPECT_EQ("new\r\n", ReadFile("work.tmp"));
            }
        }
    }
}

// Where the replace erases the target first, the target goes only for the file the run
// wrote: one that a hatch program erased, or put another file of its name in place of,
// leaves the target as it was and fails as a missing file would, beside the target or
// through the copy made beside it.
TEST_F(ReplaceTest, TwoStepReplaceLeavesTheTargetWhenTheWrittenFileIsNotThere) {
    binding.SetReplacesInOneStep(false);
    for (const char* target : {"target.cfg", "sub/target.cfg"}) {
        for (const char* meanwhile : {"erased", "replaced"}) {
            SCOPED_TRACE(std::string(target) + ", the work file " + meanwhile);
            LayOut(target);
            if (std::string(meanwhile) == "erased") {
                unlink("work.tmp");
            } else {
                WriteFile("work.tmp", "another file\r\n");
            }
            platform.ReplaceTarget(file, T(target));
            EXPECT_EQ(kFileNotFound, platform.TakeIoStatus());
            EXPECT_EQ("old\r\n", ReadFile(target));
            EXPECT_FALSE(Exists("sub/orvane.new"));
        }
    }
}

// Where the replace erases the target first, a read-only target is made writable for the
// erase and the new file read-only after it; the probe proves beforehand that it can be.
TEST_F(ReplaceTest, ReadOnlyTargetOfATwoStepReplaceStaysReadOnly) {
    binding.SetReplacesInOneStep(false);
    for (const char* target : {"target.cfg", "sub/target.cfg"}) {
        SCOPED_TRACE(target);
        LayOut(target);
        ASSERT_EQ(0, chmod(target, 0444));
        platform.ProbeReplace(T(target));
        EXPECT_EQ(0, platform.TakeIoStatus());
        platform.ReplaceTarget(file, T(target));
        EXPECT_EQ(0, platform.TakeIoStatus());
        EXPECT_EQ("new\r\n", ReadFile(target));
        struct stat info;
        ASSERT_EQ(0, stat(target, &info));
        EXPECT_EQ(0u, info.st_mode & 0222);
        unlink(target);
    }
}

// A file of the run's own kept under a name takes nothing of an older file there: a
// read-only one is replaced, in one step or two, by a file that is not read-only.
TEST_F(ReplaceTest, KeptFileTakesNothingOfAnOlderOne) {
    for (bool oneStep : {true, false}) {
        SCOPED_TRACE(oneStep ? "one step" : "two steps");
        binding.SetReplacesInOneStep(oneStep);
        LayOut("target.cfg");
        WriteFile("older.rej", "older\r\n");
        ASSERT_EQ(0, chmod("older.rej", 0444));
        platform.KeepAs(file, "older.rej");
        EXPECT_EQ(0, platform.TakeIoStatus());
        EXPECT_EQ("new\r\n", ReadFile("older.rej"));
        struct stat info;
        ASSERT_EQ(0, stat("older.rej", &info));
        EXPECT_NE(0u, info.st_mode & 0200);
        unlink("older.rej");
    }
}

// Room taken beside a target in another folder is the copy the replace then fills from
// its start, across file systems; the work file and the copy are cut to what they hold.
TEST_F(ReplaceTest, RoomTakenBeforeTheReplaceHoldsTheNewContentExactly) {
    for (bool oneStep : {true, false}) {
        SCOPED_TRACE(oneStep ? "one step" : "two steps");
        binding.SetReplacesInOneStep(oneStep);
        LayOut("sub/target.cfg");
        if (oneStep) system.SetFault({FaultKind::Replace, 1, kNotSameDevice});
        TextFile work;
        platform.BindFile(work, "work.tmp");
        platform.CreateForWriting(work);
        platform.WriteLine(work, "new");
        platform.ReserveRoom(work, "sub/target.cfg", 100000);
        ASSERT_EQ(0, platform.TakeIoStatus());
        struct stat info;
        ASSERT_EQ(0, stat("sub/orvane.new", &info));
        EXPECT_GE(info.st_size, 100000);
        platform.WriteLine(work, "more");
        platform.CloseFile(work);
        EXPECT_EQ("new\r\nmore\r\n", ReadFile("work.tmp"));
        platform.ReplaceTarget(work, "sub/target.cfg");
        EXPECT_EQ(0, platform.TakeIoStatus());
        EXPECT_EQ("new\r\nmore\r\n", ReadFile("sub/target.cfg"));
        EXPECT_FALSE(Exists("sub/orvane.new"));
        EXPECT_FALSE(Exists("work.tmp"));
    }
}

}  // namespace
