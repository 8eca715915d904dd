// The run log: every message of a run, time-stamped, in "hatch.log" and on the console.
#pragma once

#include "platform/services/platform_services.h"
#include "platform/text.h"

struct RunLog {
    bool LogUnusable = false;  // then lines reach the console only
    bool Quiet = false;        // then lines reach neither
    TextFile LogFile;
    Text Banner;
};

void OpenLog(PlatformServices& platform, RunLog& log, const Text& name);
void LogLine(PlatformServices& platform, RunLog& log, const Text& text);
void LogStatusLine(PlatformServices& platform, RunLog& log, const Text& text);
// A line in the log's form that goes to the console only: for what happens before the
// log is open.
void ConsoleLogLine(PlatformServices& platform, const Text& text);
void LogErrorLine(PlatformServices& platform, RunLog& log, const Text& text);
void CloseLog(PlatformServices& platform, RunLog& log);

// Every byte below 20h but the tab becomes "?": how a text from outside is shown.
void MaskControlBytes(Text& text);

Text DateText(PlatformServices& platform);
Text TimeText(PlatformServices& platform);
