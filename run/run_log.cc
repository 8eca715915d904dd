#include "run/run_log.h"

#include "config/line_words.h"
#include "run/status_title.h"

namespace {

Text TwoDigits(int32_t value) { return ZeroPad(NumberText(value), 2); }

void WriteLogLine(PlatformServices& platform, RunLog& log, const Text& prefix, const Text& text) {
    if (log.Quiet) return;
    Text line = " ";
    Append(line, DateText(platform));
    AppendByte(line, ' ');
    Append(line, TimeText(platform));
    AppendByte(line, ' ');
    Append(line, prefix);
    Append(line, text);
    if (!log.LogUnusable) platform.WriteLine(log.LogFile, line);
    platform.ConsoleWriteLine(line);
}

// No such file yet: only then may the log be created, since creating empties it.
bool IsMissingFileStatus(int32_t status) { return status == kFileNotFound || status == kPathNotFound; }

}  // namespace

Text DateText(PlatformServices& platform) {
    CalendarDate today = platform.CurrentDate();
    Text text = TwoDigits(today.Day);
    AppendByte(text, '.');
    Append(text, TwoDigits(today.Month));
    AppendByte(text, '.');
    Append(text, Slice(NumberText(today.Year), 2, 2));
    return text;
}

Text TimeText(PlatformServices& platform) {
    TimeOfDay now = platform.CurrentTime();
    Text text = TwoDigits(now.Hour);
    AppendByte(text, ':');
    Append(text, TwoDigits(now.Minute));
    AppendByte(text, ':');
    Append(text, TwoDigits(now.Second));
    return text;
}

void OpenLog(PlatformServices& platform, RunLog& log, const Text& name) {
    platform.BindFile(log.LogFile, name);
    platform.OpenForReading(log.LogFile);
    int32_t status = platform.TakeIoStatus();
    if (status == 0) {
        log.LogUnusable = false;
        platform.OpenForAppending(log.LogFile);
        platform.CheckIoStatus();
    } else if (IsMissingFileStatus(status)) {
        platform.CreateForWriting(log.LogFile);
        log.LogUnusable = platform.TakeIoStatus() != 0;
        LogLine(platform, log, log.LogUnusable ? " ! I can't make log file!!!.." : " * Made new log file");
    } else {
        // It exists but cannot be read: keep its history and go on with the console.
        log.LogUnusable = true;
        LogLine(platform, log, " ! I can't make log file!!!..");
    }
    if (log.LogUnusable) return;
    Text start = log.Banner;
    Append(start, ": started..");
    LogLine(platform, log, start);
}

void LogLine(PlatformServices& platform, RunLog& log, const Text& text) { WriteLogLine(platform, log, Text(), text); }

void LogErrorLine(PlatformServices& platform, RunLog& log, const Text& text) {
    WriteLogLine(platform, log, "[err] ", text);
}

void LogStatusLine(PlatformServices& platform, RunLog& log, const Text& text) {
    LogLine(platform, log, text);
    Text title = log.Banner;
    Append(title, ": ");
    Append(title, text);
    SetStatusTitle(platform, MapTitleText(title));
}

void CloseLog(PlatformServices& platform, RunLog& log) {
    if (log.LogUnusable) return;
    LogLine(platform, log, "End..");
    platform.WriteLine(log.LogFile, Text());
    platform.ConsoleWriteLine(Text());
    platform.CheckIoStatus();
    platform.CloseFileChecked(log.LogFile);
}
