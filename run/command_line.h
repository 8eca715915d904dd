// What the command line asks of the run, read once before anything else happens. The
// rules live in command_line.cc, right beside the usage text that tells them.
#pragma once

#include <stdint.h>

#include "platform/services/platform_services.h"

enum class RunRequest : uint8_t {
    Run,      // a full run, or the preview
    Help,     // the usage, and nothing else
    Version,  // the banner, and nothing else
    Refused,  // an argument the run does not take: the usage, and exit code 64
};

struct CommandLine {
    RunRequest Request = RunRequest::Run;
    bool IgnoreGuard = false;  // -D
    bool Preview = false;      // -N
    int ConfigArgument = 0;    // the argument that names the configuration; 0: none does
    int RefusedArgument = 0;   // the first argument the run does not take
};

// What the usage says that differs from one program to the next.
struct Deliverable {
    const char* Program;  // the name its operator types
    const char* Manual;   // where its manual is
    bool LocksRuns;       // whether it keeps a second run from starting (orvane.lck)
    // The usage's line on what is refused besides: what the system can hand over.
    const char* Refused = "Any other argument is refused, and so is one longer than 255 bytes.";
};

CommandLine ReadCommandLine(PlatformServices& platform);

// Shows what Help, Version or Refused asks for on the console; the exit code the
// program ends with.
int AnswerCommandLine(PlatformServices& platform, const CommandLine& line, const Deliverable& program);
