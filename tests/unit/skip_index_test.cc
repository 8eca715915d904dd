// The skip index against the lookup that reads the configuration for every entry: the
// same decision for every name, and whole runs that leave the same log, calls and
// configuration whether the names fit the scratch area or only their places do.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/line_words.h"
#include "hatching/directory_scan.h"
#include "hatching/skip_list.h"
#include "hatching/skip_section.h"
#include "unit/skip_reference.h"
#include "run/run_driver.h"
#include "state/configuration_guard.h"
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
        for (char& byte : text) byte = UpperCp866(byte);
        return text;
    }

    std::string Mixed(std::string text) {
        for (char& byte : text) {
            if (Chance(2)) byte = UpperCp866(byte);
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

bool Allows(RunState& state, SkipIndex& index, const std::string& name) {
    EXPECT_TRUE(PrepareSkipIndex(state, index));
    return SkipListAllows(state, index, T(name));
}

// A run's state with a scratch area of `area` bytes and at most `words` index words.
struct Lookup {
    Lookup(uint32_t area, uint32_t words) : binding(area), platform(binding), run(platform) {
        binding.SetIndexWordsMost(words);
        run.Config.ConfigFileName = "orvane.cfg";
    }
    SmallAreaBinding binding;
    PlatformServices platform;
    RunState run;
};

// The names in the scratch area, their places in index memory, and past the ceiling
// none: every index that is made answers as the lookup that reads for every name.
TEST_F(SkipIndexTest, GivesTheStreamingLookupsDecisionForEveryName) {
    Lookup places(300, UINT32_MAX);
    Lookup ceiling(300, 16);  // 8 slots: at most 4 names
    std::map<SkipIndex::Form, int> seen;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Node node = NodeMaker(seed).Make();
        WriteFile("orvane.cfg", node.config);
        for (int ordinal = 1; ordinal <= node.sections + 1; ++ordinal) {
            run.AreaOrdinal = places.run.AreaOrdinal = ceiling.run.AreaOrdinal = ordinal;
            SectionNames names, placesNames, ceilingNames;
            SkipIndex index(names);
            SkipIndex placesIndex(placesNames);
            SkipIndex ceilingIndex(ceilingNames);
            bool indexed = PrepareSkipIndex(ceiling.run, ceilingIndex);
            for (const std::string& name : node.names) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", section " + std::to_string(ordinal) + ", " + name);
                bool expected = StreamingSkipListAllows(run, T(name));
                EXPECT_EQ(expected, Allows(run, index, name));
                EXPECT_EQ(expected, Allows(places.run, placesIndex, name));
                if (indexed) EXPECT_EQ(expected, SkipListAllows(ceiling.run, ceilingIndex, T(name)));
            }
            EXPECT_EQ(SkipIndex::Form::Names, index.form);
            ++seen[placesIndex.form];
            ++seen[ceilingIndex.form];
            EndSkipIndex(run, index);
            EndSkipIndex(places.run, placesIndex);
            EndSkipIndex(ceiling.run, ceilingIndex);
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(seen[SkipIndex::Form::Places], 150);  // the sections are worth comparing
    EXPECT_GT(seen[SkipIndex::Form::TooMany], 100);
}

// The pass notes the SKIP lines it reads, and a scan's index reads on from where the pass
// stands: wherever that is in the section, and whether the notes fit the area or not, the
// index answers as the lookup that reads the whole configuration for every name.
TEST_F(SkipIndexTest, IndexReadOnFromThePassGivesTheStreamingLookupsDecision) {
    Lookup small(60, UINT32_MAX);  // notes that overflow: the section is read from its start
    int readOn = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Node node = NodeMaker(seed).Make();
        WriteFile("orvane.cfg", node.config);
        for (RunState* state : {&run, &small.run}) {
            PlatformServices& services = state->platform;
            for (int ordinal = 1; ordinal <= node.sections; ++ordinal) {
                state->AreaOrdinal = ordinal;
                if (!OpenCurrentSection(*state, state->ConfigFile)) continue;
                TakeConfigurationStamp(*state);
                SectionNames noted;
                Text line;
                do {
                    SectionNames names = noted;  // what a scan of a DIRECTORY line here gets
                    SkipIndex index(names);
                    for (const std::string& name : node.names) {
                        SCOPED_TRACE("seed " + std::to_string(seed) + ", section " + std::to_string(ordinal) +
                                     " at " + std::to_string(services.NextLineStart(state->ConfigFile)) + ", " + name);
                        EXPECT_EQ(StreamingSkipListAllows(*state, T(name)), Allows(*state, index, name));
                    }
                    readOn += names.keptUpTo != 0;
                    EndSkipIndex(*state, index);
                    if (!services.NextLineChecked(state->ConfigFile, line) || IsEndLine(line)) break;
                    if (!state->ConfigFile.lineCut && FirstWordIs(line, "SKIP")) NoteSkipLine(*state, noted, line);
                } while (!HasFailure());
                services.CloseFileChecked(state->ConfigFile);
            }
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(readOn, 100);  // the index read on from the pass, to an end line
}

// The scan of a DIRECTORY line, with the pass's notes of the lines above it: names above
// and below the line, a section that the end of the file ends (with its last line end or
// without), and more names than the scratch area holds, above, below or across the line.
// The index answers as the streaming lookup and keeps the names where they fit. It reads
// on from the pass where the pass's notes above held, and then lets the pass go on at the
// end line it reaches; else it reads the section from its start.
TEST_F(SkipIndexTest, ScanReadsOnFromThePassAtItsDirectoryLine) {
    std::string many;  // more than the small area holds: a name takes 8 of its 60 bytes
    for (int i = 0; i < 12; ++i) many += "SKIP N" + std::to_string(i) + ".ZIP\r\n";
    const std::string head = "POSTPROG post @FILE\r\nAREA OTHER\r\nSKIP C.ZIP\r\nEND\r\nAREA SOFT\r\n";
    const std::string directory = "DIRECTORY d0/ -STAY\r\n";
    const struct {
        const char* how;
        std::string above, below, end;
        bool small;   // the 60-byte area
        bool readOn;  // from the pass
    } cases[] = {
        {"above and below", "SKIP A.ZIP\r\n; SKIP X.ZIP\r\n", "skip   b.zip\r\n", "END\r\n", false, true},
        {"above only", "SKIP A.ZIP\r\nSKIP B.ZIP\r\n", "", "END\r\n", false, true},
        {"below only", "", "\r\nSKIP A.ZIP\r\nSKIP B.ZIP\r\n", "END\r\n", false, true},
        {"ends at the end of the file", "SKIP A.ZIP\r\n", "SKIP B.ZIP\r\n", "", false, true},
        {"ends at the end of the file, no line end", "SKIP A.ZIP\r\n", "SKIP B.ZIP", "", false, true},
        {"too many above", many, "SKIP B.ZIP\r\n", "END\r\n", true, false},
        {"too many below", "SKIP A.ZIP\r\n", many + "SKIP B.ZIP\r\n", "END\r\n", true, true},
        {"too many across", "SKIP A.ZIP\r\n" + many.substr(0, 6 * 13), many.substr(6 * 13), "END\r\n", true, true},
        {"too many, at the end of the file", many, "SKIP B.ZIP", "", true, false},
    };
    Lookup small(60, UINT32_MAX);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WriteFile("orvane.cfg", head + c.above + directory + c.below + c.end);
        RunState& state = c.small ? small.run : run;
        state.AreaOrdinal = 2;
        ASSERT_TRUE(OpenCurrentSection(state, state.ConfigFile));
        TakeConfigurationStamp(state);
        SectionNames names;
        Text line;
        while (state.platform.NextLineChecked(state.ConfigFile, line) && !FirstWordIs(line, "DIRECTORY")) {
            if (FirstWordIs(line, "SKIP")) NoteSkipLine(state, names, line);
        }
        ASSERT_TRUE(FirstWordIs(line, "DIRECTORY"));
        SkipIndex index(names);
        for (const char* name : {"A.ZIP", "b.zip", "C.ZIP", "X.ZIP", "N0.ZIP", "N11.ZIP", "SKIP"}) {
            EXPECT_EQ(StreamingSkipListAllows(state, T(name)), Allows(state, index, name)) << name;
        }
        EXPECT_EQ(c.small ? SkipIndex::Form::Places : SkipIndex::Form::Names, index.form);
        bool toEndLine = c.readOn && !c.end.empty();
        EXPECT_EQ(toEndLine ? (head + c.above + directory + c.below).size() : 0u, names.keptUpTo);
        EndSkipIndex(state, index);
        state.platform.CloseFileChecked(state.ConfigFile);
    }
}

// A section of n names indexed in index memory of just enough words for n, and one more.
TEST_F(SkipIndexTest, CeilingIsWhatIndexMemoryHolds) {
    struct {
        int names;
        uint32_t words;
        bool indexed;
    } cases[] = {{4, 16, true}, {5, 16, false}, {8, 32, true}, {9, 32, false}, {0, 0, true}};
    for (const auto& c : cases) {
        std::string config = "AREA SOFT\r\n";
        for (int i = 0; i < c.names; ++i) config += "SKIP N" + std::to_string(i) + ".ZIP\r\n";
        WriteFile("orvane.cfg", config + "END\r\n");
        Lookup lookup(0, c.words);
        lookup.run.AreaOrdinal = 1;
        SectionNames names;
        SkipIndex index(names);
        EXPECT_EQ(c.indexed, PrepareSkipIndex(lookup.run, index)) << c.names << " names, " << c.words << " words";
        if (c.indexed && c.names > 0) EXPECT_FALSE(SkipListAllows(lookup.run, index, T("N0.ZIP")));
        EndSkipIndex(lookup.run, index);
    }
}

// Names that do not fit the scratch area cost two reads of the configuration for the
// whole scan, whatever the number of entries, and a read of one line for each entry
// they name; the index memory is the program's while the hatch program runs, and given
// back when the scan ends.
TEST_F(SkipIndexTest, NamesThatDoNotFitAreReadTwicePerScan) {
    mkdir("soft", 0777);
    std::string config = "POSTPROG post @FILE\r\nAREA SOFT\r\n";
    for (int i = 0; i < 40; ++i) config += "SKIP SKIPPED" + std::to_string(i) + ".ZIP\r\n";
    config += "DIRECTORY soft/ -STAY\r\nEND\r\n";
    WriteFile("orvane.cfg", config);
    for (int i = 0; i < 6; ++i) WriteFile("soft/SKIPPED" + std::to_string(i) + ".ZIP", "s");
    WriteFile("soft/NEW.ZIP", "n");

    struct Scan {
        int opens = 0;
        int seeks = 0;
        std::string work;
        uint32_t wordsWhileHatching = 0;
        uint32_t wordsAfter = 0;
    };
    auto scan = [&](TestBinding& lookupBinding) {
        PlatformServices platform(lookupBinding);
        RunState state(platform);
        state.Log.LogUnusable = true;
        state.Config.ConfigFileName = "orvane.cfg";
        state.Config.PostProgram = "post @FILE";
        state.AreaOrdinal = 1;
        platform.BindFile(state.WorkFile, "work.txt");
        platform.CreateForWriting(state.WorkFile);
        Scan result;
        lookupBinding.OnFileOpen([&](const std::string& name) { result.opens += name == "orvane.cfg"; });
        lookupBinding.OnProgramStart([&] { result.wordsWhileHatching = lookupBinding.IndexWordsHeld(); });
        size_t operations = lookupBinding.Operations().size();
        AreaJob areaJob;
        EXPECT_FALSE(ProcessDirectoryLine(state, areaJob, "soft/"));
        for (size_t i = operations; i < lookupBinding.Operations().size(); ++i) {
            const std::string& operation = lookupBinding.Operations()[i];
            result.seeks += operation.rfind("SeekFile orvane.cfg", 0) == 0;
            result.opens -= operation == "StampOf orvane.cfg";  // an open to stamp it reads nothing
        }
        lookupBinding.OnFileOpen(nullptr);
        platform.CloseFile(state.WorkFile);
        result.work = ReadFile("work.txt");
        result.wordsAfter = lookupBinding.IndexWordsHeld();
        return result;
    };
    SmallAreaBinding tiny(64);
    Scan placed = scan(tiny);
    Scan held = scan(binding);
    EXPECT_EQ("Skip NEW.ZIP\r\n", placed.work);
    EXPECT_EQ(held.work, placed.work);
    EXPECT_EQ(2, placed.opens);  // counting the names, then filing their places
    EXPECT_EQ(6, placed.seeks);  // one line read again for each entry a name matches
    EXPECT_EQ(1, held.opens);
    EXPECT_EQ(0, held.seeks);
    EXPECT_EQ(256u, placed.wordsWhileHatching);  // 128 slots of two words for 40 names
    EXPECT_EQ(0u, placed.wordsAfter);
    EXPECT_EQ(0u, held.wordsWhileHatching);
}

// Past the ceiling the directory is not scanned: nothing is hatched, no Skip line is
// written, the DIRECTORY line stays, and the error says which directory.
TEST_F(SkipIndexTest, DirectoryPastTheCeilingIsNotScanned) {
    mkdir("soft", 0777);
    WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP A.ZIP\r\nSKIP B.ZIP\r\nSKIP C.ZIP\r\nDIRECTORY soft/\r\nEND\r\n");
    WriteFile("soft/A.ZIP", "a");
    WriteFile("soft/NEW.ZIP", "n");
    SmallAreaBinding tiny(16);  // too small for the three names
    tiny.SetIndexWordsMost(8);  // 4 slots: at most 2 names
    PlatformServices tinyPlatform(tiny);
    RunState state(tinyPlatform);
    state.Log.LogUnusable = true;
    state.Config.ConfigFileName = "orvane.cfg";
    state.Config.PostProgram = "post @FILE";
    state.AreaOrdinal = 1;
    tinyPlatform.BindFile(state.WorkFile, "work.txt");
    tinyPlatform.CreateForWriting(state.WorkFile);
    AreaJob areaJob;
    EXPECT_FALSE(ProcessDirectoryLine(state, areaJob, "soft/"));
    tinyPlatform.CloseFile(state.WorkFile);
    EXPECT_EQ("", ReadFile("work.txt"));
    EXPECT_TRUE(tiny.Starts().empty());
    std::vector<std::string> lines = tiny.ConsoleLines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("[err] Too many SKIP names for soft/", lines[1].substr(19));
    EXPECT_EQ(0u, tiny.IndexWordsHeld());
}

// A hatch program that changes the configuration is seen by the lookups after it, as
// when every entry read the configuration anew, whether the names are held or placed.
TEST_F(SkipIndexTest, ConfigurationChangedByHatchProgramIsReadAgain) {
    for (uint32_t area : {0u, 64u}) {
        SCOPED_TRACE(area);
        Lookup lookup(area, UINT32_MAX);
        RunState& state = area == 0 ? run : lookup.run;
        PlatformServices& services = area == 0 ? platform : lookup.platform;
        state.AreaOrdinal = 1;
        WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP A.ZIP\r\nEND\r\n");
        SectionNames names;
        SkipIndex index(names);
        EXPECT_FALSE(Allows(state, index, "A.ZIP"));
        EXPECT_TRUE(Allows(state, index, "B.ZIP"));
        services.RunProgram("post", "");
        WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP B.ZIP\r\nSKIP C.ZIP\r\nEND\r\n");
        EXPECT_FALSE(Allows(state, index, "B.ZIP"));
        EXPECT_FALSE(Allows(state, index, "C.ZIP"));
        EXPECT_TRUE(Allows(state, index, "A.ZIP"));
        services.RunProgram("post", "");
        remove("orvane.cfg");
        EXPECT_EXIT(Allows(state, index, "A.ZIP"), ::testing::ExitedWithCode(2), "");
        EndSkipIndex(state, index);
    }
}

// An edit that keeps the size, made within the second the index read the configuration
// in (and so within its 2-second directory time), is seen: by the finer time of a file
// written in place, by the identity of a file put in its place.
TEST_F(SkipIndexTest, EditOfTheSameSizeWithinTheSecondIsReadAgain) {
    const timespec read = {1767225600, 100000000};  // an even second and a tenth
    const timespec edited = {1767225600, 600000000};
    auto setTime = [](const char* name, const timespec& at) {
        timespec times[2] = {at, at};
        ASSERT_EQ(0, utimensat(AT_FDCWD, name, times, 0));
    };
    const struct {
        const char* how;
        std::function<void()> edit;
    } edits[] = {
        {"in place", [&] {
             WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP B.ZIP\r\nEND\r\n");
             setTime("orvane.cfg", edited);
         }},
        {"by another file", [&] {
             WriteFile("edited.cfg", "AREA SOFT\r\nSKIP B.ZIP\r\nEND\r\n");
             setTime("edited.cfg", read);
             ASSERT_EQ(0, rename("edited.cfg", "orvane.cfg"));
         }},
    };
    run.AreaOrdinal = 1;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.how);
        WriteFile("orvane.cfg", "AREA SOFT\r\nSKIP A.ZIP\r\nEND\r\n");
        setTime("orvane.cfg", read);
        SectionNames names;
        SkipIndex index(names);
        EXPECT_FALSE(Allows(run, index, "A.ZIP"));
        platform.RunProgram("post", "");
        e.edit();
        EXPECT_TRUE(Allows(run, index, "A.ZIP"));
        EXPECT_FALSE(Allows(run, index, "B.ZIP"));
        EndSkipIndex(run, index);
    }
}

// Whole runs

struct RunResult {
    int exitCode = -1;
    std::string log, console, config, calls;
    std::set<int64_t> configSeeks;  // where the configuration was read from anew
};

// Notes where the configuration is read from anew, over the binding below.
class SeekRecorder : public TestBinding {
public:
    explicit SeekRecorder(TestBinding& below) : TestBinding(below) {}

    int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) override {
        int32_t result = TestBinding::OpenFile(name, mode, handle);
        if (result == 0 && std::string(name) == "orvane.cfg") config_.insert(handle);
        return result;
    }
    int32_t CloseHandle(FileHandle handle) override {
        config_.erase(handle);
        return TestBinding::CloseHandle(handle);
    }
    int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) override {
        if (config_.count(handle) != 0 && from == SeekFrom::Start) {
            std::ofstream("../seeks.txt", std::ios::app) << offset << "\n";
        }
        return TestBinding::SeekFile(handle, offset, from, position);
    }

private:
    std::set<FileHandle> config_;
};

class WholeRunTest : public InTempFolder {
protected:
    void LayOut(const Node& node) {
        system("rm -rf node && mkdir -p node/d0 node/d1 node/d2");
        for (const std::string& file : node.files) WriteFile("node/" + file, file);
        WriteFile("node/orvane.cfg", node.config);
    }

    RunResult Run(const Node& node, uint32_t areaSize) { return Run(node.config, areaSize); }

    // areaSize 0: the binding's own area of megabytes.
    RunResult Run(const std::string& config, uint32_t areaSize) {
        system("rm -f node/hatch.log node/EVERYDAY.FLG node/orvane.tmp calls.txt seeks.txt");
        WriteFile("node/orvane.cfg", config);
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int console = open("console.out", O_CREAT | O_WRONLY | O_TRUNC, 0666);
            dup2(console, 1);
            if (chdir("node") != 0) _exit(99);
            SmallAreaBinding small(areaSize);
            TestBinding normal;
            TestBinding& below = areaSize == 0 ? normal : small;
            below.PassConsoleThrough();
            SeekRecorder binding(below);
            binding.SetArguments({"-D"});
            binding.PassConsoleThrough();
            binding.OnProgramStart([&binding] {
                std::ofstream calls("../calls.txt", std::ios::app);
                calls << binding.Starts().back().program << " " << binding.Starts().back().tail << "\n";
            });
            PlatformServices platform(binding);
            RunState run(platform);
            RunOrvane(run, kTestProgram);
        }
        int status = 0;
        waitpid(child, &status, 0);
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.log = ReadFile("node/hatch.log");
        result.console = ReadFile("console.out");
        result.config = ReadFile("node/orvane.cfg");
        result.calls = ReadFile("calls.txt");
        std::ifstream seeks("seeks.txt");
        for (int64_t offset = 0; seeks >> offset;) result.configSeeks.insert(offset);
        return result;
    }

    static void ExpectAlike(const RunResult& expected, const RunResult& other) {
        EXPECT_EQ(expected.exitCode, other.exitCode);
        EXPECT_EQ(expected.log, other.log);
        EXPECT_EQ(expected.console, other.console);
        EXPECT_EQ(expected.calls, other.calls);
        EXPECT_EQ(expected.config, other.config);
    }
};

TEST_F(WholeRunTest, SameLogCallsAndConfigurationWithNamesOrPlaces) {
    std::mt19937 sizes(9);
    int hatching = 0;
    for (unsigned seed = 1; seed <= 80; ++seed) {
        Node node = NodeMaker(seed).Make();
        LayOut(node);
        RunResult placed = Run(node, 1);  // every section's names placed, every read 128 bytes
        uint32_t areaSize = 2 + sizes() % 700;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", area " + std::to_string(areaSize) + "\n" + node.config);
        bool undone = placed.console.find("[err] ") != std::string::npos;
        EXPECT_EQ(undone ? kExitDoneWithErrors : kExitDone, placed.exitCode) << placed.console;
        for (uint32_t size : {0u, areaSize}) {
            SCOPED_TRACE(size);
            ExpectAlike(placed, Run(node, size));
        }
        hatching += !placed.calls.empty();
        // The next run over the node finds little new: most of its scans hatch nothing, and
        // the pass may go on past what they read.
        RunResult placedAgain = Run(placed.config, 1);
        for (uint32_t size : {0u, areaSize}) {
            SCOPED_TRACE("again, " + std::to_string(size));
            ExpectAlike(placedAgain, Run(placed.config, size));
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(hatching, 40);  // the nodes are worth comparing
}

// A scan that read the rest of its section for the index, and found there only lines
// that the pass keeps as they are, lets the pass go on at the end line while nothing is
// written yet; any other line after the DIRECTORY line the pass reads itself. Either way
// the run is the one whose index reads nothing ahead.
TEST_F(WholeRunTest, PassGoesOnAtTheEndLineOnlyPastLinesKeptAsTheyAre) {
    const struct {
        std::string below;  // after the DIRECTORY line, before the end line
        bool passedOver;
    } cases[] = {
        {"SKIP B.ZIP\r\n; a comment\r\n\r\nskip  c.zip\r\nAREA INSIDE\r\n", true},
        {"SKIP B.ZIP\r\nFILE new/NEW.ZIP\r\n", false},  // hatched by the pass
        {"SKIP B.ZIP\n", false},                          // comes back with CR LF
        {"SKIP " + std::string(300, 'L') + "\r\n", false},  // long, kept whole with its error
        {"DIRECTORY in/ -STAY\r\n", false},              // scanned in its turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.below);
        system("rm -rf node && mkdir -p node/in node/new node/later");
        for (std::string file : {"in/A.ZIP", "in/B.ZIP", "new/NEW.ZIP", "later/L.ZIP"}) WriteFile("node/" + file, "x");
        std::string head = "POSTPROG post @FILE\r\nAREA SOFT\r\nSKIP A.ZIP\r\nDIRECTORY in/ -STAY\r\n";
        std::string config = head + c.below + "END\r\nAREA LATER\r\nFILE later/L.ZIP\r\nEND\r\n";
        RunResult read = Run(config, 0);
        ExpectAlike(Run(config, 1), read);
        EXPECT_EQ(c.passedOver, read.configSeeks.count(static_cast<int64_t>((head + c.below).size())) == 1);
        EXPECT_EQ(1u, read.configSeeks.count(static_cast<int64_t>(head.size())));  // the index read on
        EXPECT_NE(std::string::npos, read.calls.find("later/L.ZIP"));
    }
}

}  // namespace
