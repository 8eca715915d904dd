#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "platform/services/platform_services.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"
#include "run/run_driver.h"

namespace {

const char kUsage[] =
    "Usage: orvane [-D] [-N] [-C configuration]\n"
    "       orvane --help | -h | -? | --version\n"
    "Hatches the files that are due today into their file-echo areas, as the\n"
    "configuration says, and rewrites the configuration for the next run.\n"
    "\n"
    "  -D                first argument only: run even if a full run was already\n"
    "                    made today\n"
    "  -C configuration  first or second argument: read this configuration\n"
    "                    instead of orvane.cfg\n"
    "  -N                anywhere: show what the run would do and which lines of\n"
    "                    the configuration would change, and change nothing\n"
    "  -h, --help, -?    show this help and end\n"
    "  --version         show the version and end\n"
    "\n"
    "Reads and rewrites the configuration (through orvane.tmp), appends to\n"
    "hatch.log and rewrites EVERYDAY.FLG, all in the current folder.\n"
    "Manual: man orvane\n";

// Like every switch of the program, these are recognised in any letter case.
bool IsOneOf(const char* argument, const char* const* names) {
    for (; *names != nullptr; ++names) {
        if (strcasecmp(argument, *names) == 0) return true;
    }
    return false;
}

// 0 when the whole text went out, 1 otherwise, so that a failed answer is not taken
// for one that was given.
int Answer(posix::PosixBinding& binding, const char* text) {
    uint32_t length = static_cast<uint32_t>(strlen(text));
    uint32_t written = 0;
    int32_t result = binding.WriteBytes(binding.ConsoleHandle(), text, length, written);
    return result == 0 && written == length ? 0 : 1;
}

// An operator's question about the program itself, as argument 1, is answered before
// the run begins, so it touches no file. -1 when argument 1 asks none.
int AnswerQuestion(posix::PosixBinding& binding, int argc, char** argv) {
    if (argc < 2) return -1;
    static const char* const kHelp[] = {"--help", "-h", "-?", nullptr};
    static const char* const kVersion[] = {"--version", nullptr};
    if (IsOneOf(argv[1], kHelp)) return Answer(binding, kUsage);
    if (!IsOneOf(argv[1], kVersion)) return -1;
    Text banner = BannerOf(binding.Facts());
    char line[kTextCapacity + 2];
    snprintf(line, sizeof line, "%.*s\n", banner.length, banner.bytes);
    return Answer(binding, line);
}

}  // namespace

int main(int argc, char** argv) {
    posix::OpenClosedStandardStreams();
    posix::IgnoreWriteSignals();
    posix::PosixBinding binding(argc, argv);
    int answered = AnswerQuestion(binding, argc, argv);
    if (answered >= 0) return answered;
    PlatformServices platform(binding);
    RunState run(platform);
    RunOrvane(run);
}
