#include "run/command_line.h"

#include "config/line_words.h"
#include "platform/error_codes.h"

namespace {

// ---- The usage. Each line fits 80 columns; the two first name the program, and the
// lines marked below differ between programs. The rules it tells are ReadCommandLine's.

const char* const kAbout[] = {
    "Hatches the files that are due today into their file-echo areas, as the",
    "configuration says, and rewrites the configuration for the next run.",
    "",
    "  -D                first argument only: run even if a full run was already",
    "                    made today",
    "  -C configuration  first or second argument: read this configuration",
    "                    instead of orvane.cfg",
    "  -N                first, second or third argument: show what the run would",
    "                    do and which lines of the configuration would change,",
    "                    and change nothing; after a full run today, that it",
    "                    would not run (-D -N shows the run -D would make)",
    "  -h --help -? /?   first argument only: show this help",
    "  --version         first argument only: show the version",
    nullptr,
};
const char* const kFiles[] = {
    "",
    "Files, in the current folder: the configuration, rewritten through",
    "orvane.tmp; hatch.log, appended to; EVERYDAY.FLG, rewritten after a full",
    "run; orvane.rej, the run's version of a configuration changed meanwhile.",
    "Beside a configuration in another folder: orvane.new, the new one on its",
    nullptr,
};
// The files' last line, which names the lock where runs take one.
const char* const kFilesEnd = "way.";
const char* const kFilesEndLocked = "way. orvane.lck, in both places, keeps a second run from starting.";
const char* const kExitCodes[] = {
    "Exit codes (a preview ends as the run it shows would):",
    "  0   done",
    "  1   nothing done: the configuration could not be opened or is a file of",
    "      the run",
    "  10  done, but not all of it: hatch.log's [err] lines say what",
    "  64  an argument the run does not take",
    nullptr,
};
const char* const kLockExitCodes[] = {
    "  73  no lock could be taken",
    "  75  another run is in progress: try again later",
    nullptr,
};
// How a failed file operation ends the run, as the report on the console names it.
const char* const kFailureEndsWithOne[] = {
    "  1   also when a file operation failed",
    nullptr,
};
const char* const kFailureEndsWithStatus[] = {
    "  2-255  a file operation failed: its status, as the report shows it (1 for",
    "      a status of 10, 64, 73 or 75)",
    nullptr,
};

// One call for every line of the usage, apart from the lines' own: DOS has little room.
__attribute__((noinline)) bool WriteLine(PlatformServices& platform, const char* line) {
    return platform.ConsoleWriteLine(Text(line));
}

// The lines up to the null pointer that ends them.
bool WriteLines(PlatformServices& platform, const char* const* lines) {
    bool written = true;
    for (; *lines != nullptr; ++lines) written = WriteLine(platform, *lines) && written;
    return written;
}

bool WriteProgramLine(PlatformServices& platform, const char* start, const Deliverable& program, const char* end) {
    Text line = start;
    Append(line, program.Program);
    Append(line, end);
    return platform.ConsoleWriteLine(line);
}

// True when every line went out whole.
bool WriteUsage(PlatformServices& platform, const Deliverable& program) {
    bool written = WriteProgramLine(platform, "Usage: ", program, " [-D] [-N] [-C configuration]");
    written = WriteProgramLine(platform, "       ", program, " --help | -h | -? | /? | --version") && written;
    written = WriteLines(platform, kAbout) && written;
    written = WriteLine(platform, program.Refused) && written;
    written = WriteLines(platform, kFiles) && written;
    written = WriteLine(platform, program.LocksRuns ? kFilesEndLocked : kFilesEnd) && written;
    written = WriteLines(platform, kExitCodes) && written;
    if (program.LocksRuns) written = WriteLines(platform, kLockExitCodes) && written;
    bool endsWithStatus = platform.FailureExitCode(kFileNotFound) == kFileNotFound;
    written = (endsWithStatus ? WriteLines(platform, kFailureEndsWithStatus) : WriteLines(platform, kFailureEndsWithOne)) &&
              written;
    Text manual = "Manual: ";
    Append(manual, program.Manual);
    return platform.ConsoleWriteLine(manual) && written;
}

// ---- The rules. Switches are taken in any letter case, whole: nothing may be attached.

bool IsWord(const Text& upper, const char* const* words) {
    for (; *words != nullptr; ++words) {
        if (Equals(upper, *words)) return true;
    }
    return false;
}

// The question of argument 1, whatever follows it; Run when it asks none.
RunRequest QuestionOf(PlatformServices& platform) {
    static const char* const kHelp[] = {"--HELP", "-H", "-?", "/?", nullptr};
    static const char* const kVersion[] = {"--VERSION", nullptr};
    if (platform.ArgumentLength(1) > kTextCapacity) return RunRequest::Run;
    Text first = UpperText(platform.ArgumentAt(1));
    if (IsWord(first, kHelp)) return RunRequest::Help;
    if (IsWord(first, kVersion)) return RunRequest::Version;
    return RunRequest::Run;
}

// -D as argument 1; -C as argument 1 or 2, with the name after it (a second -C as
// argument 2 makes argument 3 the name); -N as argument 1, 2 or 3, where it is not the
// name. A switch the run takes twice counts once. Nothing else is taken: an argument
// cut to 255 bytes could name another file.
bool TakesArgument(PlatformServices& platform, CommandLine& line, int at) {
    if (platform.ArgumentLength(at) > kTextCapacity) return false;
    Text word = UpperText(platform.ArgumentAt(at));
    if (at == line.ConfigArgument) {
        if (at == 2 && Equals(word, "-C")) line.ConfigArgument = 3;
        return true;
    }
    if (at == 1 && Equals(word, "-D")) {
        line.IgnoreGuard = true;
        return true;
    }
    if (at <= 2 && Equals(word, "-C")) {
        line.ConfigArgument = at + 1;
        return true;
    }
    if (at <= 3 && Equals(word, "-N")) {
        line.Preview = true;
        return true;
    }
    return false;
}

}  // namespace

CommandLine ReadCommandLine(PlatformServices& platform) {
    CommandLine line;
    line.Request = QuestionOf(platform);
    if (line.Request != RunRequest::Run) return line;
    for (int at = 1; platform.ArgumentLength(at) >= 0; ++at) {
        if (TakesArgument(platform, line, at)) continue;
        line.Request = RunRequest::Refused;
        line.RefusedArgument = at;
        break;
    }
    return line;
}

int AnswerCommandLine(PlatformServices& platform, const CommandLine& line, const Deliverable& program) {
    if (line.Request == RunRequest::Version) return platform.ConsoleWriteLine(platform.Banner()) ? kExitDone : kExitNothingDone;
    if (line.Request == RunRequest::Help) return WriteUsage(platform, program) ? kExitDone : kExitNothingDone;
    Text refused = " ! Unknown argument: ";
    Append(refused, platform.ArgumentAt(line.RefusedArgument));
    platform.ConsoleWriteLine(refused);
    WriteUsage(platform, program);
    return kExitUsage;
}
