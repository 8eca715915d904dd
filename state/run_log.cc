#include "state/run_log.h"

#include "config/line_words.h"
#include "state/status_title.h"

namespace {

// A field of the date or time, at least two digits. The digits go straight into the
// line's text: every log line does this six times at the bottom of the deepest call
// chain, where each text built on the way costs 256 bytes of stack.
void AppendTwoDigits(Text& text, int32_t value) {
    if (value >= 0 && value < 10) AppendByte(text, '0');
    AppendDecimal(text, value);
}

Text StampedLine(PlatformServices& platform, const Text& prefix, const Text& text) {
    Text line = " ";
    Append(line, DateText(platform));
    AppendByte(line, ' ');
    Append(line, TimeText(platform));
    AppendByte(line, ' ');
    Append(line, prefix);
    Append(line, text);
    MaskControlBytes(line);
    return line;
}

// A failure the log's write left, once a hatch program has started: the log is closed,
// what its buffer held is lost with it (the console has shown those lines), and the run
// goes on without it. By then nothing else leaves a failure pending: every other
// operation is checked or tested at once, and the start took what the log had left.
void GiveUpIfUnwritable(PlatformServices& platform, RunLog& log) {
    if (platform.ProgramStarts() == 0) return;
    int32_t status = platform.TakeIoStatus();
    if (status == kNoError) return;
    log.LogUnusable = true;
    log.Undone = true;
    if (log.LogFile.state != FileState::Closed) platform.CloseFile(log.LogFile);
    platform.TakeIoStatus();
    Text line = " ! Log file can't be written (DOS error #";
    AppendDecimal(line, status);
    Append(line, "), going on without it..");
    ConsoleLogLine(platform, line);
}

void WriteLogLine(PlatformServices& platform, RunLog& log, const Text& prefix, const Text& text) {
    if (log.Quiet) return;
    Text line = StampedLine(platform, prefix, text);
    if (!log.LogUnusable) {
        platform.WriteLine(log.LogFile, line);
        GiveUpIfUnwritable(platform, log);
    }
    platform.ConsoleWriteLine(line);
}

// A checked failure ends the run with its report on the console; the log keeps it too,
// as far as the log can still be written (the failure may be its own) and is open: once
// closed, after its last line or given up, it takes nothing more.
void KeepFailureInLog(PlatformServices& platform, void* context, const Text& report) {
    RunLog& log = *static_cast<RunLog*>(context);
    if (log.LogFile.state == FileState::Writing) platform.WriteLine(log.LogFile, StampedLine(platform, "[err] ", report));
}

// No such file yet: only then may the log be created, since creating empties it.
bool IsMissingFileStatus(int32_t status) { return status == kFileNotFound || status == kPathNotFound; }

}  // namespace

// A name or a line from outside may hold any byte: an ESC would reach the terminal as the
// start of an escape sequence, a CR or LF would make a line of its own that looks like a
// log line. Only what is shown changes.
void MaskControlBytes(Text& text) {
    for (int i = 0; i < text.length; ++i) {
        uint8_t byte = static_cast<uint8_t>(text.bytes[i]);
        if (byte < 0x20 && byte != '\t') text.bytes[i] = '?';
    }
}

Text DateText(PlatformServices& platform) {
    CalendarDate today = platform.CurrentDate();
    Text text;
    AppendTwoDigits(text, today.Day);
    AppendByte(text, '.');
    AppendTwoDigits(text, today.Month);
    AppendByte(text, '.');
    AppendTwoDigits(text, today.Year % 100);  // the last two of the year's four digits
    return text;
}

Text TimeText(PlatformServices& platform) {
    TimeOfDay now = platform.CurrentTime();
    Text text;
    AppendTwoDigits(text, now.Hour);
    AppendByte(text, ':');
    AppendTwoDigits(text, now.Minute);
    AppendByte(text, ':');
    AppendTwoDigits(text, now.Second);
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
        // A new log is appended to as well, so that what a hatch program writes into it
        // is never written over.
        if (!log.LogUnusable) {
            platform.OpenForAppending(log.LogFile);
            platform.CheckIoStatus();
        }
        LogLine(platform, log, log.LogUnusable ? " ! I can't make log file!!!.." : " * Made new log file");
    } else {
        // It exists but cannot be read: keep its history and go on with the console.
        log.LogUnusable = true;
        LogLine(platform, log, " ! I can't make log file!!!..");
    }
    if (log.LogUnusable) {
        log.Undone = true;  // the run leaves no record of what it did
        return;
    }
    platform.WitnessFailures(KeepFailureInLog, &log);
    Text start = log.Banner;
    Append(start, ": started..");
    LogLine(platform, log, start);
}

void LogLine(PlatformServices& platform, RunLog& log, const Text& text) { WriteLogLine(platform, log, Text(), text); }

void ConsoleLogLine(PlatformServices& platform, const Text& text) {
    platform.ConsoleWriteLine(StampedLine(platform, Text(), text));
}

void LogErrorLine(PlatformServices& platform, RunLog& log, const Text& text) {
    log.Undone = true;
    WriteLogLine(platform, log, "[err] ", text);
}

void LogUndoneLine(PlatformServices& platform, RunLog& log, const Text& text) {
    log.Undone = true;
    LogLine(platform, log, text);
}

void ConsoleUndoneLine(PlatformServices& platform, RunLog& log, const Text& text) {
    log.Undone = true;
    platform.ConsoleWriteLine(text);
}

int RunExitCode(const RunLog& log) { return log.Undone ? kExitDoneWithErrors : kExitDone; }

void LogStatusLine(PlatformServices& platform, RunLog& log, const Text& text) {
    LogLine(platform, log, text);
    Text title = log.Banner;
    Append(title, ": ");
    Append(title, text);
    MaskControlBytes(title);
    SetStatusTitle(platform, MapTitleText(title));
}

// The last writes and the close are checked, unless the log can be given up by then.
void CloseLog(PlatformServices& platform, RunLog& log) {
    if (log.LogUnusable) return;
    LogLine(platform, log, "End..");
    if (log.LogUnusable) return;  // given up at its last line
    platform.WriteLine(log.LogFile, Text());
    platform.ConsoleWriteLine(Text());
    platform.CloseFile(log.LogFile);  // acts whatever failed before it
    GiveUpIfUnwritable(platform, log);
    platform.CheckIoStatus();
}

void WriteOutLog(PlatformServices& platform, RunLog& log) {
    if (log.LogUnusable || log.LogFile.state != FileState::Writing) return;
    platform.WriteOut(log.LogFile);
    GiveUpIfUnwritable(platform, log);
}
