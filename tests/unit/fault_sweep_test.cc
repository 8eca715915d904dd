// Makes the n-th file operation of a whole run fail, for n = 1, 2, ... until a run meets
// no fault, and checks after each run that the configuration is the old one or the
// complete new one (or, where the system replaces in two steps and the rename after the
// erase failed, that the new one lies whole under its known name), that the run ended as
// that operation's use says, and that nothing but the work file, the lock, or a copy under
// its known name, is left behind. A fault that lasts from then on makes every later
// operation fail too, so that each clean-up meets a second failure.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "unit/test_binding.h"

namespace {

const char kOldConfiguration[] =
    "POSTPROG post @FILE @AREA\r\n"
    "AREA NEWS 3 DAILY\r\n"
    "FILE news.txt -DESC \"News\"\r\n"
    "FILE missing.txt\r\n"
    "DIRECTORY soft/\r\n"
    "SKIP old.zip\r\n"
    "END\r\n"
    "AREA LATER YEARLY 1999\r\n"
    "FILE news.txt\r\n"
    "END\r\n";

// The configuration of a run that stopped hatching after its first hatch: the hatched
// FILE line is gone, the rest as it was.
const char kAfterFirstHatch[] =
    "POSTPROG post @FILE @AREA\r\n"
    "AREA NEWS 3 DAILY\r\n"
    "FILE missing.txt\r\n"
    "DIRECTORY soft/\r\n"
    "SKIP old.zip\r\n"
    "END\r\n"
    "AREA LATER YEARLY 1999\r\n"
    "FILE news.txt\r\n"
    "END\r\n";

// The new text kept apart because the configuration changed, or could not be looked at.
const char kKeptApart[] = ", new one kept as orvane.rej";
const char kKeptInWorkFile[] = ", new one kept as orvane.tmp until the next run";
const char kOwnFileGone[] = " was removed or replaced during the run";
const char kLogGivenUp[] = " ! Log file can't be written (DOS error #";  // the number, as the failure gave it

struct Outcome {
    int exitCode = -1;
    int operations = 0;
    std::string failed;
    std::string console;
    std::vector<std::string> steps;  // every file operation of the run
    int starts = 0;                  // hatch programs the run started
    int firstStartAfter = 0;         // the file operations made before the first start
};

// How the node and its system are set up for one sweep.
struct Sweep {
    bool withLog = true;
    int32_t error = kAccessDenied;
    FaultLasts lasts = FaultLasts::Once;
    bool acrossDevices = false;  // the work file and the configuration on two file systems
    bool oneStep = true;         // false: the system's rename cannot replace
    bool configInSubfolder = false;
    bool stopAtFirstHatch = false;  // a stop request comes while the first hatch program runs
    std::string systemTag = "test";
    bool aside = false;  // as on DOS: the files set aside around each hatch program
    bool tidy = false;   // the first hatch program erases the work file

    // A run without faults: done, or done but stopped (an error line).
    int CleanExit() const { return stopAtFirstHatch ? 10 : 0; }

    const char* ConfigName() const { return configInSubfolder ? "node/sub/orvane.cfg" : "node/orvane.cfg"; }
    // Where the new configuration stays when the rename after the erase fails.
    const char* KnownName() const { return configInSubfolder ? "node/sub/orvane.new" : "node/orvane.tmp"; }
    // The step of a run without faults that puts the new configuration in place.
    std::string PlacingStep() const {
        std::string copy = configInSubfolder ? "sub/orvane.new" : "orvane.new";
        std::string config = configInSubfolder ? "sub/orvane.cfg" : "orvane.cfg";
        if (oneStep) return "ReplaceName " + (acrossDevices ? copy : "orvane.tmp") + " " + config;
        return "RenameFile " + (configInSubfolder ? copy : "orvane.tmp") + " " + config;
    }
};

class FaultSweepTest : public InTempFolder {
protected:
    void LayOutNode() {
        system("rm -rf node && mkdir -p node/soft node/sub");
        WriteFile(sweep.ConfigName(), kOldConfiguration);
        WriteFile("node/news.txt", "news");
        WriteFile("node/soft/a.zip", "a");
        WriteFile("node/soft/old.zip", "o");
        if (sweep.withLog) WriteFile("node/hatch.log", " 01.01.26 00:00:00 earlier\r\n\x1A");
    }

    Outcome RunFailing(int n) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int console = open("console.out", O_CREAT | O_WRONLY | O_TRUNC, 0666);
            dup2(console, 1);
            if (chdir("node") != 0) _exit(99);
            TestBinding system;  // the file systems under the run
            system.PassConsoleThrough();
            if (sweep.acrossDevices) system.SetFault({FaultKind::Replace, 1, kNotSameDevice});
            TestBinding binding(system);
            if (sweep.configInSubfolder) {
                binding.SetArguments({"-D", "-C", "sub/orvane.cfg"});
            } else {
                binding.SetArguments({"-D"});
            }
            binding.PassConsoleThrough();
            binding.ReportEndTo("../end.txt");
            binding.SetReplacesInOneStep(sweep.oneStep);
            binding.SetSystemTag(sweep.systemTag);
            binding.SetFilesAsideForChildren(sweep.aside);
            bool tidy = sweep.tidy;
            binding.OnProgramStart([this, &binding, &tidy] {
                std::ofstream("../starts.txt", std::ios::app) << binding.FileOperations() << "\n";
                if (sweep.stopAtFirstHatch) binding.RequestStop();
                if (tidy) unlink("orvane.tmp");
                tidy = false;
            });
            binding.SetFault({FaultKind::AnyFileOperation, n, sweep.error, sweep.lasts});
            PlatformServices platform(binding);
            RunState run(platform);
            RunOrvane(run, kTestProgram);
        }
        int status = 0;
        waitpid(child, &status, 0);
        Outcome outcome;
        std::ifstream started("starts.txt");
        for (std::string start; std::getline(started, start);) {
            if (outcome.starts++ == 0) outcome.firstStartAfter = std::stoi(start);
        }
        started.close();
        unlink("starts.txt");
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream end("end.txt");
        end >> outcome.operations;
        end.ignore();
        std::getline(end, outcome.failed);
        for (std::string step; std::getline(end, step);) outcome.steps.push_back(step);
        outcome.console = ReadFile("console.out");
        return outcome;
    }

    static std::set<std::string> NamesIn(const char* folder) {
        std::set<std::string> names;
        DIR* dir = opendir(folder);
        while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
        return names;
    }

    // What the run left in the node beyond what belongs there.
    std::set<std::string> Leftovers() {
        std::set<std::string> names;
        for (const std::string& name : NamesIn("node")) names.insert(name);
        for (const std::string& name : NamesIn("node/sub")) names.insert("sub/" + name);
        for (const char* expected : {".", "..", "orvane.cfg", "hatch.log", "EVERYDAY.FLG", "orvane.lck", "news.txt",
                                     "soft", "sub", "sub/.", "sub/..", "sub/orvane.cfg", "orvane.tmp",
                                     "sub/orvane.lck"}) {
            names.erase(expected);
        }
        return names;
    }

    // `hatching`: the failed operation came after the first hatch program had started.
    void CheckEnd(const Outcome& outcome, const std::string& newConfiguration, bool hatching) {
        SCOPED_TRACE("failed: " + outcome.failed + "\nconsole:\n" + outcome.console);
        ASSERT_NE(-1, outcome.exitCode);
        bool missing = !Exists(sweep.ConfigName());
        std::string config = missing ? "" : ReadFile(sweep.ConfigName());
        bool old = config == kOldConfiguration;
        bool complete = config == newConfiguration;
        bool partial = config == kAfterFirstHatch;
        const std::string& op = outcome.failed;
        if (missing) {
            // Only between the erase and the rename of a two-step replace.
            EXPECT_FALSE(sweep.oneStep);
            EXPECT_EQ(0u, op.rfind("RenameFile ", 0));
            EXPECT_EQ(newConfiguration, ReadFile(sweep.KnownName()));
            EXPECT_NE(0, outcome.exitCode);
        } else {
            ASSERT_TRUE(old || complete || partial) << config;
        }
        // A configuration that cannot be looked at before the replace counts as changed
        // by someone else: it stays as it is and the new one is kept apart, in the work
        // file itself where orvane.rej cannot be made.
        bool inWorkFile = outcome.console.find(kKeptInWorkFile) != std::string::npos;
        bool keptApart = inWorkFile || outcome.console.find(kKeptApart) != std::string::npos;
        // A look after a hatch that fails counts as a file of the run's gone: as the copy
        // held beside the configuration is when it is not there to be opened again.
        bool lookAfterHatch = op.rfind("StillNamed ", 0) == 0 || op == "LocksStillHeld" ||
                              (op.rfind("TakeBack ", 0) == 0 && op.find("orvane.new") != std::string::npos);
        if (keptApart) {
            EXPECT_TRUE(old);
            EXPECT_EQ(newConfiguration, ReadFile(inWorkFile ? "node/orvane.tmp" : RejectedName()));
        }
        std::set<std::string> left = Leftovers();
        if (keptApart || sweep.lasts == FaultLasts::FromThenOn) left.erase("orvane.rej");
        // The copy stays under its known name when the rename after the erase fails, or
        // when a fault keeps it from being erased (the probe's copy too).
        // A copy not there to be taken back after a hatch is no longer the run's to erase.
        bool copyLetGo = lookAfterHatch || op.rfind("SetAside ", 0) == 0;
        bool copyKept = (op.rfind("EraseName ", 0) == 0 || copyLetGo) && op.find("orvane.new") != std::string::npos;
        if (missing || copyKept || sweep.lasts == FaultLasts::FromThenOn) {
            left.erase("orvane.new");
            left.erase("sub/orvane.new");
        }
        EXPECT_TRUE(left.empty()) << *left.begin();
        if (sweep.lasts == FaultLasts::FromThenOn) return;  // the report itself may fail

        bool onLog = op.find("hatch.log") != std::string::npos;
        bool onFlag = op.find("EVERYDAY.FLG") != std::string::npos;
        bool write = op.rfind("WriteBytes", 0) == 0 || op.rfind("AppendBytes", 0) == 0;
        bool logOrConsoleWrite = write && (onLog || op.find("console") != std::string::npos);
        if (lookAfterHatch && sweep.aside && op == "StillNamed orvane.tmp") {
            // A work file gone where nothing can write it out again: the configuration
            // stays as it was, and the run ends as after a checked failure.
            EXPECT_EQ(kFileNotFound, outcome.exitCode);
            EXPECT_TRUE(old);
            EXPECT_NE(std::string::npos, outcome.console.find(kOwnFileGone));
        } else if (lookAfterHatch) {
            // The hatching stops, the rest of the configuration comes back as it is, and
            // the flag is not written, so that a later run today goes on.
            EXPECT_EQ(kExitDoneWithErrors, outcome.exitCode);
            EXPECT_TRUE(partial || complete);
            EXPECT_NE(std::string::npos, outcome.console.find(kOwnFileGone));
            EXPECT_FALSE(Exists("node/EVERYDAY.FLG"));
        } else if (op.rfind("LockRun ", 0) == 0) {
            // Either lock, the current folder's or the one beside the configuration: a run
            // without it does nothing, and names the lock it could not take.
            EXPECT_EQ(73, outcome.exitCode);
            EXPECT_TRUE(old);
            EXPECT_EQ(0, outcome.starts);
            std::string lock = op.substr(sizeof "LockRun " - 1);
            EXPECT_NE(std::string::npos, outcome.console.find(" ! Can't create lock file " + lock + ".."));
        } else if (op == "OpenRead hatch.log" || op == "OpenCreate hatch.log") {
            // Tested: the run goes on with the console only, and says it left no record.
            EXPECT_EQ(kExitDoneWithErrors, outcome.exitCode);
            EXPECT_TRUE(complete);
            EXPECT_NE(std::string::npos, outcome.console.find(" ! I can't make log file!!!.."));
        } else if (op == "OpenCreate EVERYDAY.FLG") {
            EXPECT_EQ(kExitDoneWithErrors, outcome.exitCode);
            EXPECT_TRUE(complete);
            EXPECT_NE(std::string::npos, outcome.console.find("Error rewriting work flag!.."));
        } else if (keptApart) {
            EXPECT_EQ(10, outcome.exitCode);  // an error line in a run that ended
        } else if (op.rfind("SetAside ", 0) == 0) {
            // A file whose place cannot be told is not read or written again.
            EXPECT_NE(std::string::npos, outcome.console.find("Runtime error "));
            EXPECT_TRUE(old);
        } else if (op == "EraseName orvane.tmp") {
            // The copy already stands in the configuration's place: the run goes on.
            EXPECT_EQ(sweep.CleanExit(), outcome.exitCode);
            EXPECT_TRUE(complete);
        } else if (onLog && hatching && (write || op.rfind("CloseHandle", 0) == 0 || op.rfind("TakeBack", 0) == 0)) {
            // Once a hatch program has started the log is given up, and the run does all
            // its work: every hatch, the new configuration in place.
            EXPECT_EQ(kExitDoneWithErrors, outcome.exitCode);
            EXPECT_TRUE(complete);
            EXPECT_EQ(expectedStarts, outcome.starts);
            EXPECT_NE(std::string::npos, outcome.console.find(kLogGivenUp));
            EXPECT_EQ(std::string::npos, outcome.console.find("Runtime error"));
        } else if (logOrConsoleWrite) {
            // Unchecked: pending until a checked operation ends the run or a tested one takes it.
            if (outcome.exitCode != sweep.CleanExit()) {
                EXPECT_NE(std::string::npos, outcome.console.find("Runtime error 101"));
            }
            if (onLog) EXPECT_EQ(std::string::npos, outcome.console.find(kLogGivenUp));
        } else if (op.rfind("OpenRead ", 0) == 0 && op.find("orvane.cfg") != std::string::npos && old &&
                   outcome.exitCode == 1) {
            // The driver's tested open: nothing done, and the exit code says so.
            EXPECT_NE(std::string::npos, outcome.console.find("Can't open configuration file.."));
        } else {
            // Checked: the run ends with the report; only the flag and the log come after
            // the configuration is replaced.
            EXPECT_NE(0, outcome.exitCode);
            EXPECT_NE(std::string::npos, outcome.console.find("Runtime error "));
            if (!onFlag && !onLog && !missing) EXPECT_TRUE(old);
        }
    }

    static std::string RejectedName() { return "node/orvane.rej"; }

    void RunSweep() {
        LayOutNode();
        Outcome clean = RunFailing(0);
        ASSERT_EQ(sweep.CleanExit(), clean.exitCode) << clean.console;
        std::string newConfiguration = ReadFile(sweep.ConfigName());
        ASSERT_NE(kOldConfiguration, newConfiguration);
        if (sweep.stopAtFirstHatch) {
            // Only the hatched line goes; the directory is not scanned.
            std::string stopped = kOldConfiguration;
            stopped.erase(stopped.find("FILE news.txt"), sizeof "FILE news.txt -DESC \"News\"\r\n" - 1);
            ASSERT_EQ(stopped, newConfiguration);
        } else {
            ASSERT_NE(std::string::npos, newConfiguration.find("Skip a.zip\r\n"));
        }
        EXPECT_NE(clean.steps.end(), std::find(clean.steps.begin(), clean.steps.end(), sweep.PlacingStep()));
        // A configuration in another folder is locked there too, so the sweep meets both locks.
        auto second = std::find(clean.steps.begin(), clean.steps.end(), "LockRun sub/orvane.lck");
        EXPECT_EQ(sweep.configInSubfolder, second != clean.steps.end());
        EXPECT_TRUE(Leftovers().empty());
        for (int n = 1;; ++n) {
            LayOutNode();
            Outcome outcome = RunFailing(n);
            SCOPED_TRACE("n = " + std::to_string(n));
            if (outcome.operations < n) {
                EXPECT_EQ(clean.operations, outcome.operations);
                EXPECT_EQ(sweep.CleanExit(), outcome.exitCode);
                EXPECT_EQ(newConfiguration, ReadFile(sweep.ConfigName()));
                break;
            }
            expectedStarts = clean.starts;
            CheckEnd(outcome, newConfiguration, n > clean.firstStartAfter);
            if (HasFailure()) break;
        }
    }

    // A hatch program that erases the work file, with every later operation failing in
    // turn: the configuration is the old one (the run ended as after a checked failure, or
    // kept its new text apart) or holds what was hatched, never both lost and hatched.
    // Natively the work file is written out again and the run ends its work as far as it
    // went; where files are set aside around each hatch (DOS) nothing can be written out
    // again and the run ends as after a checked failure.
    void RunTidySweep() {
        sweep.tidy = true;
        LayOutNode();
        Outcome clean = RunFailing(0);
        ASSERT_EQ(1, clean.starts);
        ASSERT_NE(std::string::npos, clean.console.find("[err] orvane.tmp" + std::string(kOwnFileGone))) << clean.console;
        EXPECT_EQ(sweep.aside ? static_cast<int>(kFileNotFound) : kExitDoneWithErrors, clean.exitCode);
        EXPECT_EQ(sweep.aside ? kOldConfiguration : kAfterFirstHatch, ReadFile(sweep.ConfigName()));
        EXPECT_FALSE(Exists("node/EVERYDAY.FLG"));
        for (int n = 1;; ++n) {
            LayOutNode();
            Outcome outcome = RunFailing(n);
            SCOPED_TRACE("n = " + std::to_string(n) + ", failed: " + outcome.failed + "\nconsole:\n" + outcome.console);
            if (outcome.operations < n) {
                EXPECT_EQ(clean.exitCode, outcome.exitCode);
                break;
            }
            std::string config = ReadFile(sweep.ConfigName());
            bool kept = outcome.console.find(kKeptApart) != std::string::npos;
            if (config == kAfterFirstHatch) {
                // Only the log and the flag come after the replace.
                bool afterReplace = outcome.failed.find("hatch.log") != std::string::npos ||
                                    outcome.failed.find("EVERYDAY.FLG") != std::string::npos;
                if (!afterReplace) EXPECT_EQ(kExitDoneWithErrors, outcome.exitCode);
            } else {
                ASSERT_EQ(kOldConfiguration, config);
                // Old with its hatch done only after a failure that tells the next run
                // to do it again: a checked failure, or the new text kept apart.
                bool undone = outcome.starts == 0 || (outcome.exitCode != 0 && outcome.exitCode != kExitDoneWithErrors);
                if (kept) EXPECT_EQ(kAfterFirstHatch, ReadFile(RejectedName()));
                EXPECT_TRUE(undone || kept) << outcome.exitCode;
            }
            EXPECT_FALSE(Exists("node/EVERYDAY.FLG") && outcome.starts > 0);
            if (HasFailure()) break;
        }
    }

    Sweep sweep;
    int expectedStarts = 0;  // the hatch programs a run without faults starts
};

TEST_F(FaultSweepTest, EveryFailingOperationLeavesAWholeConfiguration) { RunSweep(); }

// A stopped run finishes its work through the same steps: the configuration is the old
// one or the new one, which lacks only what was hatched, never one that lost a line.
TEST_F(FaultSweepTest, StoppedRunLeavesAWholeConfiguration) {
    sweep.stopAtFirstHatch = true;
    RunSweep();
}

TEST_F(FaultSweepTest, StoppedRunReplacingInTwoStepsLeavesAWholeConfiguration) {
    sweep.stopAtFirstHatch = true;
    sweep.oneStep = false;
    sweep.configInSubfolder = true;
    RunSweep();
}

TEST_F(FaultSweepTest, FirstRunWithoutLogAndADiskFull) {
    sweep.withLog = false;
    sweep.error = kWriteFault;
    RunSweep();
}

TEST_F(FaultSweepTest, ReplacingAcrossFileSystemsLeavesNoStrayCopy) {
    sweep.acrossDevices = true;
    RunSweep();
}

TEST_F(FaultSweepTest, ReplacingInTwoStepsKeepsTheNewConfigurationWhole) {
    sweep.oneStep = false;
    RunSweep();
}

TEST_F(FaultSweepTest, ReplacingInTwoStepsThroughACopyBesideTheConfiguration) {
    sweep.oneStep = false;
    sweep.configInSubfolder = true;
    RunSweep();
}

// As on DOS: every file is set aside around each hatch program and opened again after it.
TEST_F(FaultSweepTest, FilesSetAsideAroundEachHatchLeaveAWholeConfiguration) {
    sweep.oneStep = false;
    sweep.aside = true;
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "the configuration in another folder" : "the configuration here");
        sweep.configInSubfolder = beside;
        RunSweep();
        if (HasFailure()) break;
    }
}

TEST_F(FaultSweepTest, WorkFileErasedByAHatchProgramIsWrittenOutAgain) { RunTidySweep(); }

TEST_F(FaultSweepTest, WorkFileErasedWhileSetAsideEndsTheRunWithTheOldConfiguration) {
    sweep.oneStep = false;
    sweep.aside = true;
    RunTidySweep();
}

TEST_F(FaultSweepTest, LastingFaultsLeaveAWholeConfiguration) {
    const Sweep sweeps[] = {
        {true, kAccessDenied, FaultLasts::FromThenOn, false, true, false},
        {true, kWriteFault, FaultLasts::FromThenOn, true, true, true},
        {true, kAccessDenied, FaultLasts::FromThenOn, false, false, true},
    };
    for (const Sweep& each : sweeps) {
        SCOPED_TRACE(std::string(each.oneStep ? "one step" : "two steps") + (each.acrossDevices ? ", across" : ""));
        sweep = each;
        RunSweep();
        if (HasFailure()) break;
    }
}

// Root may write into a read-only folder, so the fault rule fails the probe as such a
// folder would: the run ends before its first hatch, with the configuration as it was.
TEST_F(FaultSweepTest, ConfigurationThatCannotBeReplacedStopsTheRunBeforeAnyHatch) {
    LayOutNode();
    Outcome clean = RunFailing(0);
    ASSERT_GT(clean.starts, 0);
    for (const char* probe : {"OpenCreate orvane.new", "EraseName orvane.new"}) {
        SCOPED_TRACE(probe);
        auto at = std::find(clean.steps.begin(), clean.steps.end(), probe);
        ASSERT_NE(clean.steps.end(), at);
        LayOutNode();
        Outcome outcome = RunFailing(static_cast<int>(at - clean.steps.begin()) + 1);
        EXPECT_EQ(kAccessDenied, outcome.exitCode);
        EXPECT_NE(std::string::npos, outcome.console.find("Runtime error 005"));
        EXPECT_EQ(0, outcome.starts);
        EXPECT_EQ(kOldConfiguration, ReadFile(sweep.ConfigName()));
    }
}

// The locks are the run's first steps: when another run holds either, the current
// folder's or the one beside a configuration in another folder, nothing at all changes.
TEST_F(FaultSweepTest, RunThatFindsALockTakenChangesNothing) {
    for (bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "the lock beside the configuration" : "the current folder's lock");
        sweep.configInSubfolder = beside;
        LayOutNode();
        std::string log = ReadFile("node/hatch.log");
        sweep.error = kRunInProgress;
        Outcome outcome = RunFailing(beside ? 2 : 1);
        std::vector<std::string> steps = {"LockRun orvane.lck"};
        if (beside) steps.push_back("LockRun sub/orvane.lck");
        steps.push_back("WriteBytes console");
        EXPECT_EQ(steps[steps.size() - 2], outcome.failed);
        EXPECT_EQ(75, outcome.exitCode);
        EXPECT_EQ(steps, outcome.steps);
        EXPECT_NE(std::string::npos, outcome.console.find(" ! Another run is in progress.."));
        EXPECT_EQ(0, outcome.starts);
        EXPECT_EQ(kOldConfiguration, ReadFile(sweep.ConfigName()));
        EXPECT_EQ(log, ReadFile("node/hatch.log"));
        EXPECT_FALSE(Exists("node/EVERYDAY.FLG"));
    }
}

// With a banner this long the log's buffer fills with the start line: a failure of that
// write is taken before the configuration is opened, never passed off as a configuration
// that cannot be opened.
TEST_F(FaultSweepTest, LogFailureLeftPendingEndsTheRunBeforeTheConfigurationOpens) {
    sweep.systemTag = std::string(200, 'B');
    LayOutNode();
    Outcome clean = RunFailing(0);
    auto at = std::find(clean.steps.begin(), clean.steps.end(), "AppendBytes hatch.log");
    ASSERT_NE(clean.steps.end(), at);
    ASSERT_EQ(at, std::find(clean.steps.begin(), at, "OpenRead orvane.cfg"));
    LayOutNode();
    sweep.error = kWriteFault;
    Outcome outcome = RunFailing(static_cast<int>(at - clean.steps.begin()) + 1);
    EXPECT_EQ(kWriteFault, outcome.exitCode);
    EXPECT_NE(std::string::npos, outcome.console.find("Runtime error 101"));
    EXPECT_EQ(std::string::npos, outcome.console.find("Can't open configuration file.."));
    EXPECT_EQ(0, outcome.starts);
}

}  // namespace
