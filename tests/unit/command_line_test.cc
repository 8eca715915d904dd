#include "run/command_line.h"

#include <ostream>
#include <string>
#include <vector>

#include "unit/test_binding.h"

namespace {

struct LineCase {
    std::vector<std::string> arguments;
    RunRequest request;
    bool ignoreGuard;
    bool preview;
    int configArgument;
    int refusedArgument;
};

const LineCase kLineCases[] = {
    {{}, RunRequest::Run, false, false, 0, 0},
    {{"-d"}, RunRequest::Run, true, false, 0, 0},
    {{"-D", "-C", "x.cfg"}, RunRequest::Run, true, false, 3, 0},
    {{"-C", "-C", "z.cfg"}, RunRequest::Run, false, false, 3, 0},  // the second -C makes argument 3 the name
    {{"-C"}, RunRequest::Run, false, false, 2, 0},                 // names no file: the open says so
    {{"-C", "-N"}, RunRequest::Run, false, false, 2, 0},           // -N as the name
    {{"-N", "-C", "x.cfg"}, RunRequest::Run, false, true, 3, 0},
    {{"-C", "x.cfg", "-n"}, RunRequest::Run, false, true, 2, 0},
    {{"-N", "-N"}, RunRequest::Run, false, true, 0, 0},
    {{"--HELP", "-X"}, RunRequest::Help, false, false, 0, 0},
    {{"/?"}, RunRequest::Help, false, false, 0, 0},
    {{"--Version"}, RunRequest::Version, false, false, 0, 0},
    {{"-D", "-h"}, RunRequest::Refused, true, false, 0, 2},
    {{"-C", "x.cfg", "-D"}, RunRequest::Refused, false, false, 2, 3},
    {{"-D", "-D"}, RunRequest::Refused, true, false, 0, 2},
    {{"-DX"}, RunRequest::Refused, false, false, 0, 1},
    {{"one", "-C", "x.cfg"}, RunRequest::Refused, false, false, 0, 1},
    {{"-C", "x.cfg", "-C", "y.cfg"}, RunRequest::Refused, false, false, 2, 3},
    {{"-D", "-C", "x.cfg", "-N"}, RunRequest::Refused, true, false, 3, 4},
    {{"-C", "x.cfg", "more"}, RunRequest::Refused, false, false, 2, 3},
    {{""}, RunRequest::Refused, false, false, 0, 1},
    {{"-C", std::string(256, 'c')}, RunRequest::Refused, false, false, 2, 2},  // cut, it would name another file
    {{"-C", std::string(255, 'c')}, RunRequest::Run, false, false, 2, 0},
    {{"--help" + std::string(250, ' ')}, RunRequest::Refused, false, false, 0, 1},  // longer than 255 bytes
};

// The arguments each in square brackets, a long one by its start and its length: the
// case's name in the test list.
void PrintTo(const LineCase& c, std::ostream* out) {
    if (c.arguments.empty()) *out << "no arguments";
    for (size_t i = 0; i < c.arguments.size(); ++i) {
        const std::string& argument = c.arguments[i];
        *out << (i == 0 ? "[" : " [");
        if (argument.size() <= 16) {
            *out << argument;
        } else {
            *out << argument.substr(0, 6) << ".. " << argument.size() << " bytes";
        }
        *out << "]";
    }
}

class CommandLineTest : public InTempFolder, public ::testing::WithParamInterface<LineCase> {
protected:
    TestBinding binding;
    PlatformServices platform{binding};
};

TEST_P(CommandLineTest, ReadsWhatTheRunTakes) {
    const LineCase& c = GetParam();
    binding.SetArguments(c.arguments);
    CommandLine line = ReadCommandLine(platform);
    EXPECT_EQ(c.request, line.Request);
    EXPECT_EQ(c.ignoreGuard, line.IgnoreGuard);
    EXPECT_EQ(c.preview, line.Preview);
    EXPECT_EQ(c.configArgument, line.ConfigArgument);
    EXPECT_EQ(c.refusedArgument, line.RefusedArgument);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLineCases));

// The refusal names the argument, cut where the line ends, and the usage follows it.
TEST(CommandLineAnswerTest, RefusalNamesTheArgumentAndShowsTheUsage) {
    TestBinding binding;
    PlatformServices platform{binding};
    binding.SetArguments({"-D", std::string(300, 'x')});
    CommandLine line = ReadCommandLine(platform);
    EXPECT_EQ(kExitUsage, AnswerCommandLine(platform, line, kTestProgram));
    std::vector<std::string> lines = binding.ConsoleLines();
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(" ! Unknown argument: " + std::string(234, 'x'), lines[0]);
    EXPECT_EQ("Usage: orvane [-D] [-N] [-C configuration]", lines[1]);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 79u) << lines[i];  // 80 columns
}

}  // namespace
