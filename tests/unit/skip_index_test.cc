// The skip index against the lookup that reads the configuration for every entry: the
// same decision for every name, and whole runs that leave the same log, calls and
// configuration whether the names fit the scratch area or not.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/line_words.h"
#include "hatching/directory_scan.h"
#include "hatching/skip_list.h"
#include "run/run_driver.h"
#include "unit/run_fixture.h"

namespace {

// A scratch area of the test's size: too small for most sections' names, and small
// enough that reads go through the line buffer or blocks of odd sizes.
class SmallAreaBinding : public TestBinding {
public:
    explicit SmallAreaBinding(uint32_t size) : area_(size) {
        facts_.ScratchArea = area_.data();
        facts_.ScratchSize = size;
    }

private:
    std::vector<uint8_t> area_;
};

// A node made at random: sections with SKIP lines above and below their DIRECTORY lines,
// in mixed case, with trailing blanks, cut at 255 bytes, some sections without END, an
// AREA line that ends its own section, now and then a Ctrl-Z, and all three line ends.
struct Node {
    std::string config;
    std::vector<std::string> files;  // paths below the node folder
    std::vector<std::string> names;  // names worth looking up, in upper case
    int sections = 0;
};

class NodeMaker {
public:
    explicit NodeMaker(unsigned seed) : rng_(seed) {}

    Node Make() {
        Node node;
        std::vector<std::string> pool = {"a.zip", "A.ZIP", "b.zip", "Readme.Txt", "skip", "n1.dat", "n2.dat",
                                         "\xA0\xE0.txt", std::string(240, 'l') + ".dat", std::string(250, 'm')};
        for (int folder = 0; folder < 3; ++folder) {
            for (const std::string& name : pool) {
                if (Chance(2)) node.files.push_back("d" + std::to_string(folder) + "/" + name);
            }
        }
        for (const std::string& name : pool) {
            node.names.push_back(name);
            node.names.push_back(Upper(name));
        }
        node.names.push_back("NOT-THERE.ZIP");
        node.names.push_back(std::string(255, 'M'));

        std::vector<std::string> lines = {"POSTPROG post @FILE @AREA"};
        node.sections = 1 + static_cast<int>(rng_() % 4);
        for (int s = 0; s < node.sections; ++s) {
            std::string area = "AREA T" + std::to_string(s);
            if (Chance(4)) area += " " + std::to_string(1 + rng_() % 3);
            if (Chance(8)) area += " 5 END";
            lines.push_back(Chance(5) ? Mixed(area) : area);
            int count = static_cast<int>(rng_() % 12);
            for (int i = 0; i < count; ++i) lines.push_back(SectionLine(pool));
            if (!Chance(5)) lines.push_back(Chance(3) ? "end" : "END");
        }
        for (const std::string& line : lines) node.config += line + LineEnd();
        if (Chance(6)) node.config.insert(rng_() % node.config.size(), 1, '\x1A');
        return node;
    }

private:
    bool Chance(int oneIn) { return rng_() % oneIn == 0; }

    static std::string Upper(std::string text) {
        for (char& byte : text) byte = UpperByte(byte);
        return text;
    }

    std::string Mixed(std::string text) {
        for (char& byte : text) {
            if (Chance(2)) byte = UpperByte(byte);
            else if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte + 32);
        }
        return text;
    }

    std::string SectionLine(const std::vector<std::string>& pool) {
        const std::string& name = pool[rng_() % pool.size()];
        switch (rng_() % 13) {
            case 0:
            case 1: return "DIRECTORY d" + std::to_string(rng_() % 3) + "/" + (Chance(3) ? " -STAY" : "");
            case 12: return "; SKIP " + name;
            case 2: return "";
            case 3: return "SKIP " + name + " ";  // names nothing
            case 4: return "  skip    " + Mixed(name);
            case 5: return "SKIP";  // names an entry called SKIP
            case 6: return "SKIP " + name + std::string(20, 'q');  // cut at 255 for the long names
            case 7: return "AREA INSIDE";
            default: return "SKIP " + Mixed(name);
        }
    }

    std::string LineEnd() {
        static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
        return kEnds[rng_() % 5];
    }

    std::mt19937 rng_;
};

class SkipIndexTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        run.Config.ConfigFileName = "orvane.cfg";
    }
};

TEST_F(SkipIndexTest, GivesTheStreamingLookupsDecisionForEveryName) {
    SmallAreaBinding smallBinding(300);
    PlatformServices smallPlatform(smallBinding);
    RunState small(smallPlatform);
    small.Config.ConfigFileName = "orvane.cfg";
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Node node = NodeMaker(seed).Make();
        WriteFile("orvane.cfg", node.config);
        for (int ordinal = 1; ordinal <= node.sections + 1; ++ordinal) {
            run.AreaOrdinal = small.AreaOrdinal = ordinal;
            SkipIndex index;
            SkipIndex smallIndex;
            for (const std::string& name : node.names) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", section " + std::to_string(ordinal) + ", " + name);
                bool expected = StreamingSkipListAllows(run, T(name));
                EXPECT_EQ(expected, SkipListAllows(run, index, T(name)));
                EXPECT_EQ(expected, SkipListAllows(small, smallIndex, T(name)));
            }
            EXPECT_EQ(SkipIndex::Form::Indexed, index.form);
        }
        if (HasFailure()) break;
    }
}

// The names of a section that do not fit the area are looked up by reading the
// configuration for every entry; those that fit are read once for the whole scan.
TEST_F(SkipIndexTest, NamesThatDoNotFitAreReadForEveryEntry) {
    mkdir("soft", 0777);
    std::string config = "POSTPROG post @FILE\r\nAREA SOFT\r\n";
    for (int i = 0; i < 40; ++i) config += "SKIP SKIPPED" + std::to_string(i) + ".ZIP\r\n";
    config += "DIRECTORY soft/ -STAY\r\nEND\r\n";
    WriteFile("orvane.cfg", config);
    for (int i = 0; i < 6; ++i) WriteFile("soft/SKIPPED" + std::to_string(i) + ".ZIP", "s");

    struct Scan {
        int opens = 0;
        std::string work;
        size_t starts = 0;
    };
    auto scan = [&](TestBinding& binding) {
        PlatformServices platform(binding);
        RunState state(platform);
        state.Log.LogUnusable = true;
        state.Config.ConfigFileName = "orvane.cfg";
        state.Config.PostProgram = "post @FILE";
        state.AreaOrdinal = 1;
        platform.BindFile(state.WorkFile, "work.txt");
        platform.CreateForWriting(state.WorkFile);
        Scan result;
        binding.OnFileOpen([&](const std::string& name) { result.opens += name == "orvane.cfg"; });
        AreaJob areaJob;
        EXPECT_TRUE(ProcessDirectoryLine(state, areaJob, "soft/"));
        binding.OnFileOpen(nullptr);
        platform.CloseFile(state.WorkFile);
        result.work = ReadFile("work.txt");
        result.starts = binding.Starts().size();
        return result;
    };
    SmallAreaBinding tiny(64);
    Scan streamed = scan(tiny);
    Scan indexed = scan(binding);
    EXPECT_EQ("", indexed.work);
    EXPECT_EQ("", streamed.work);
    EXPECT_EQ(0u, indexed.starts + streamed.starts);
    EXPECT_EQ(7, streamed.opens);  // the read that found too many names, then one per entry
    EXPECT_EQ(1, indexed.opens);
}

// A hatch program that changes the configuration is seen by the lookups after it, as
// when every entry read the configuration anew.
TEST_F(SkipIndexTest, ConfigurationChangedByHatchProgramIsReadAgain) {
    run.AreaOrdinal = 1;
    WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP A.ZIP\r\nEND\r\n");
    SkipIndex index;
    EXPECT_FALSE(SkipListAllows(run, index, "A.ZIP"));
    EXPECT_TRUE(SkipListAllows(run, index, "B.ZIP"));
    platform.RunProgram("post", "");
    WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP B.ZIP\r\nSKIP C.ZIP\r\nEND\r\n");
    EXPECT_FALSE(SkipListAllows(run, index, "B.ZIP"));
    EXPECT_FALSE(SkipListAllows(run, index, "C.ZIP"));
    EXPECT_TRUE(SkipListAllows(run, index, "A.ZIP"));
    platform.RunProgram("post", "");
    remove("orvane.cfg");
    EXPECT_EXIT(SkipListAllows(run, index, "A.ZIP"), ::testing::ExitedWithCode(2), "");
}

// Whole runs

struct RunResult {
    int exitCode = -1;
    std::string log, console, config, calls;
};

class WholeRunTest : public InTempFolder {
protected:
    void LayOut(const Node& node) {
        system("rm -rf node && mkdir -p node/d0 node/d1 node/d2");
        for (const std::string& file : node.files) WriteFile("node/" + file, file);
        WriteFile("node/orvane.cfg", node.config);
    }

    // areaSize 0: the binding's own area of megabytes.
    RunResult Run(const Node& node, uint32_t areaSize) {
        system("rm -f node/hatch.log node/EVERYDAY.FLG node/orvane.tmp calls.txt");
        WriteFile("node/orvane.cfg", node.config);
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int console = open("console.out", O_CREAT | O_WRONLY | O_TRUNC, 0666);
            dup2(console, 1);
            if (chdir("node") != 0) _exit(99);
            SmallAreaBinding small(areaSize);
            TestBinding normal;
            TestBinding& binding = areaSize == 0 ? normal : small;
            binding.SetArguments({"-D"});
            binding.PassConsoleThrough();
            binding.OnProgramStart([&binding] {
                std::ofstream calls("../calls.txt", std::ios::app);
                calls << binding.Starts().back().program << " " << binding.Starts().back().tail << "\n";
            });
            PlatformServices platform(binding);
            RunOrvane(platform, kTestProgram);
        }
        int status = 0;
        waitpid(child, &status, 0);
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.log = ReadFile("node/hatch.log");
        result.console = ReadFile("console.out");
        result.config = ReadFile("node/orvane.cfg");
        result.calls = ReadFile("calls.txt");
        return result;
    }
};

TEST_F(WholeRunTest, SameLogCallsAndConfigurationWithIndexOrStreaming) {
    std::mt19937 sizes(9);
    int hatching = 0;
    for (unsigned seed = 1; seed <= 80; ++seed) {
        Node node = NodeMaker(seed).Make();
        LayOut(node);
        RunResult streamed = Run(node, 1);  // every lookup reads, every read is 128 bytes
        uint32_t areaSize = 2 + sizes() % 700;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", area " + std::to_string(areaSize) + "\n" + node.config);
        bool undone = streamed.console.find("[err] ") != std::string::npos;
        EXPECT_EQ(undone ? kExitDoneWithErrors : kExitDone, streamed.exitCode) << streamed.console;
        for (uint32_t size : {0u, areaSize}) {
            SCOPED_TRACE(size);
            RunResult other = Run(node, size);
            EXPECT_EQ(streamed.exitCode, other.exitCode);
            EXPECT_EQ(streamed.log, other.log);
            EXPECT_EQ(streamed.console, other.console);
            EXPECT_EQ(streamed.calls, other.calls);
            EXPECT_EQ(streamed.config, other.config);
        }
        hatching += !streamed.calls.empty();
        if (HasFailure()) break;
    }
    EXPECT_GT(hatching, 40);  // the nodes are worth comparing
}

}  // namespace
