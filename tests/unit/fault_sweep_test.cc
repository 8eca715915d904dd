// Makes the n-th file operation of a whole run fail, for n = 1, 2, ... until a run meets
// no fault, and checks after each run that the configuration is the old one or the
// complete new one, that the run ended as that operation's use says, and that nothing
// but "orvane.tmp" (and the lock) is left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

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

struct Outcome {
    int exitCode = -1;
    int operations = 0;
    std::string failed;
    std::string console;
};

class FaultSweepTest : public InTempFolder {
protected:
    void LayOutNode(bool withLog) {
        system("rm -rf node && mkdir -p node/soft");
        WriteFile("node/orvane.cfg", kOldConfiguration);
        WriteFile("node/news.txt", "news");
        WriteFile("node/soft/a.zip", "a");
        WriteFile("node/soft/old.zip", "o");
        if (withLog) WriteFile("node/hatch.log", " 01.01.26 00:00:00 earlier\r\n\x1A");
    }

    Outcome RunFailing(int n, int32_t error, bool acrossDevices) {
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int console = open("console.out", O_CREAT | O_WRONLY | O_TRUNC, 0666);
            dup2(console, 1);
            if (chdir("node") != 0) _exit(99);
            TestBinding binding;
            binding.SetArguments({"-D"});
            binding.PassConsoleThrough();
            binding.ReportEndTo("../end.txt");
            if (acrossDevices) binding.ReplaceWorkFileAcrossDevices();
            binding.FailFileOperation(n, error);
            PlatformServices platform(binding);
            RunOrvane(platform);
        }
        int status = 0;
        waitpid(child, &status, 0);
        Outcome outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream end("end.txt");
        end >> outcome.operations;
        end.ignore();
        std::getline(end, outcome.failed);
        outcome.console = ReadFile("console.out");
        return outcome;
    }

    static std::set<std::string> Leftovers() {
        std::set<std::string> names;
        DIR* dir = opendir("node");
        while (dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
        for (const char* expected : {".", "..", "orvane.cfg", "hatch.log", "EVERYDAY.FLG", "orvane.lck", "news.txt", "soft"}) {
            names.erase(expected);
        }
        return names;
    }

    void CheckEnd(const Outcome& outcome, const std::string& newConfiguration) {
        std::string config = ReadFile("node/orvane.cfg");
        bool old = config == kOldConfiguration;
        bool complete = config == newConfiguration;
        SCOPED_TRACE("failed: " + outcome.failed + "\nconsole:\n" + outcome.console);
        ASSERT_TRUE(old || complete) << config;
        std::set<std::string> left = Leftovers();
        left.erase("orvane.tmp");
        // The probe's copy stays only when erasing it is what failed.
        if (outcome.failed == "EraseName orvane.new") left.erase("orvane.new");
        EXPECT_TRUE(left.empty()) << *left.begin();

        const std::string& op = outcome.failed;
        bool onLog = op.find("hatch.log") != std::string::npos;
        bool onFlag = op.find("EVERYDAY.FLG") != std::string::npos;
        bool logOrConsoleWrite = op.rfind("WriteBytes", 0) == 0 && (onLog || op.find("console") != std::string::npos);
        if (op == "OpenRead hatch.log" || op == "OpenCreate hatch.log") {
            // Tested: the run goes on with the console only.
            EXPECT_EQ(0, outcome.exitCode);
            EXPECT_TRUE(complete);
            EXPECT_NE(std::string::npos, outcome.console.find(" ! I can't make log file!!!.."));
        } else if (op == "OpenCreate EVERYDAY.FLG") {
            EXPECT_EQ(0, outcome.exitCode);
            EXPECT_TRUE(complete);
            EXPECT_NE(std::string::npos, outcome.console.find("Error rewriting work flag!.."));
        } else if (op == "EraseName orvane.tmp") {
            // The copy already stands in the configuration's place: the run goes on.
            EXPECT_EQ(0, outcome.exitCode);
            EXPECT_TRUE(complete);
        } else if (logOrConsoleWrite) {
            // Unchecked: pending until a checked operation ends the run or a tested one takes it.
            if (outcome.exitCode != 0) EXPECT_NE(std::string::npos, outcome.console.find("Runtime error 101"));
        } else if (op == "OpenRead orvane.cfg" && old && outcome.exitCode == 1) {
            // The driver's tested open: nothing done, and the exit code says so.
            EXPECT_NE(std::string::npos, outcome.console.find("Can't open configuration file.."));
        } else {
            // Checked: the run ends with the report; only the flag and the log come after
            // the configuration is replaced.
            EXPECT_NE(0, outcome.exitCode);
            EXPECT_NE(std::string::npos, outcome.console.find("Runtime error "));
            if (!onFlag && !onLog) EXPECT_TRUE(old);
        }
    }

    void Sweep(bool withLog, int32_t error, bool acrossDevices) {
        LayOutNode(withLog);
        Outcome clean = RunFailing(0, error, acrossDevices);
        ASSERT_EQ(0, clean.exitCode) << clean.console;
        std::string newConfiguration = ReadFile("node/orvane.cfg");
        ASSERT_NE(kOldConfiguration, newConfiguration);
        ASSERT_NE(std::string::npos, newConfiguration.find("Skip a.zip\r\n"));
        for (int n = 1;; ++n) {
            LayOutNode(withLog);
            Outcome outcome = RunFailing(n, error, acrossDevices);
            SCOPED_TRACE("n = " + std::to_string(n));
            if (outcome.operations < n) {
                EXPECT_EQ(clean.operations, outcome.operations);
                EXPECT_EQ(0, outcome.exitCode);
                EXPECT_EQ(newConfiguration, ReadFile("node/orvane.cfg"));
                break;
            }
            CheckEnd(outcome, newConfiguration);
            if (HasFailure()) break;
        }
    }
};

TEST_F(FaultSweepTest, EveryFailingOperationLeavesAWholeConfiguration) { Sweep(true, kAccessDenied, false); }

TEST_F(FaultSweepTest, FirstRunWithoutLogAndADiskFull) { Sweep(false, kWriteFault, false); }

TEST_F(FaultSweepTest, ReplacingAcrossFileSystemsLeavesNoStrayCopy) { Sweep(true, kAccessDenied, true); }

}  // namespace
