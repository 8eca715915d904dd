// The run log: every message of a run, time-stamped, in "hatch.log" and on the console.
#pragma once

#include "platform/services/platform_services.h"
#include "platform/text.h"

// Once the first hatch program has started, the run cannot end with nothing done: a log
// that can no longer be written (a disk the hatch program filled) is then given up, and
// the run goes on with the console alone. Before, the failure stays pending, as every
// unchecked write's does, and the next checked operation ends the run.
struct RunLog {
    bool LogUnusable = false;  // then lines reach the console only
    bool Quiet = false;        // then lines reach neither
    // Something the run was asked to do did not happen: a run that ends normally then
    // ends with kExitDoneWithErrors, so that a scheduler hears of it.
    bool Undone = false;
    TextFile LogFile;
};

void OpenLog(PlatformServices& platform, RunLog& log, const Text& name);
void LogLine(PlatformServices& platform, RunLog& log, const Text& text);
void LogStatusLine(PlatformServices& platform, RunLog& log, const Text& text);
// A line in the log's form that goes to the console only: for what happens before the
// log is open.
void ConsoleLogLine(PlatformServices& platform, const Text& text);
// "[err] " and the text; marks the run Undone.
void LogErrorLine(PlatformServices& platform, RunLog& log, const Text& text);
// The same for a text made of `before`, a name and `after`.
void LogErrorAbout(PlatformServices& platform, RunLog& log, const char* before, const Text& name, const char* after);
// A line of what did not happen that is written without "[err] " (a name that can't be
// hatched): as LogLine, and marks the run Undone.
void LogUndoneLine(PlatformServices& platform, RunLog& log, const Text& text);
// A message of what did not happen that goes to the console alone, as it is written
// (the work flag's): marks the run Undone.
void ConsoleUndoneLine(PlatformServices& platform, RunLog& log, const Text& text);
// kExitDone, or kExitDoneWithErrors when the run was marked Undone.
int RunExitCode(const RunLog& log);
void CloseLog(PlatformServices& platform, RunLog& log);
// Puts the lines logged so far into the file, before another program writes to it; a
// failure stays pending, or gives the log up, as a log line's does.
void WriteOutLog(PlatformServices& platform, RunLog& log);

// Every byte below 20h but the tab becomes "?": how a text from outside is shown.
void MaskControlBytes(Text& text);
