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

// The clock's date as DD.MM.YY and its time as HH:MM:SS, put straight into the line.
void AppendDate(PlatformServices& platform, Text& line) {
    CalendarDate today = platform.CurrentDate();
    AppendTwoDigits(line, today.Day);
    AppendByte(line, '.');
    AppendTwoDigits(line, today.Month);
    AppendByte(line, '.');
    AppendTwoDigits(line, today.Year % 100);  // the last two of the year's four digits
}

void AppendTime(PlatformServices& platform, Text& line) {
    TimeOfDay now = platform.CurrentTime();
    AppendTwoDigits(line, now.Hour);
    AppendByte(line, ':');
    AppendTwoDigits(line, now.Minute);
    AppendByte(line, ':');
    AppendTwoDigits(line, now.Second);
}

// What every log line begins with: a blank, the date, a blank, the time and a blank.
void StartStampedLine(PlatformServices& platform, Text& line) {
    line.length = 0;
    AppendByte(line, ' ');
    AppendDate(platform, line);
    AppendByte(line, ' ');
    AppendTime(platform, line);
    AppendByte(line, ' ');
}

// Once, for its three callers, rather than in each.
__attribute__((noinline)) Text StampedLine(PlatformServices& platform, const Text& prefix, const Text& text) {
    Text line;
    StartStampedLine(platform, line);
    Append(line, prefix);
    Append(line, text);
    MaskControlBytes(line);
    return line;
}

// A failure the log's write left, once a hatch program has started: the log is closed,
// what its buffer held is lost with it (the console has shown those lines), and the run
// goes on without it. By then nothing else leaves a failure pending: every other
// operation is checked or tested at once, and the start took what the log had left.
// The failure's status, or 0 when the log goes on as it was.
int32_t GiveUpIfUnwritable(PlatformServices& platform, RunLog& log) {
    if (platform.ProgramStarts() == 0) return kNoError;
    int32_t status = platform.TakeIoStatus();
    if (status == kNoError) return kNoError;
    log.LogUnusable = true;
    log.Undone = true;
    platform.CloseFile(log.LogFile);  // closed already when its close failed: that sets 103, taken here
    platform.TakeIoStatus();
    return status;
}

// Said once, on the console, in `line`: a log line's own text, which the deepest call
// chain leads to, so no text of its own is built on the way.
void SayLogGivenUp(PlatformServices& platform, Text& line, int32_t status) {
    StartStampedLine(platform, line);
    Append(line, " ! Log file can't be written (DOS error #");
    AppendDecimal(line, status);
    Append(line, "), going on without it..");
    platform.ConsoleWriteLine(line);
}

// Where a write-out or the close gave the log up.
void GiveUpAndSaySo(PlatformServices& platform, RunLog& log) {
    int32_t status = GiveUpIfUnwritable(platform, log);
    if (status == kNoError) return;
    Text line;
    SayLogGivenUp(platform, line, status);
}

void WriteLogLine(PlatformServices& platform, RunLog& log, const Text& prefix, const Text& text) {
    if (log.Quiet) return;
    Text line = StampedLine(platform, prefix, text);
    int32_t givenUp = kNoError;
    if (!log.LogUnusable) {
        platform.WriteLine(log.LogFile, line);
        givenUp = GiveUpIfUnwritable(platform, log);
    }
    platform.ConsoleWriteLine(line);
    if (givenUp != kNoError) SayLogGivenUp(platform, line, givenUp);
}

// A checked failure ends the run with its report on the console; the log keeps it too,
// as far as the log can still be written (the failure may be its own) and is open: once
// closed, after its last line or given up, it takes nothing more.
void KeepFailureInLog(PlatformServices& platform, void* context, const Text& report) {
    RunLog& log = *static_cast<RunLog*>(context);
    if (log.LogFile.state != FileState::Writing) return;
    platform.WriteLine(log.LogFile, StampedLine(platform, "[err] ", report));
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
    Text start = platform.Banner();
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

void LogErrorAbout(PlatformServices& platform, RunLog& log, const char* before, const Text& name, const char* after) {
    Text text = before;
    Append(text, name);
    Append(text, after);
    LogErrorLine(platform, log, text);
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
    Text title = platform.Banner();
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
    GiveUpAndSaySo(platform, log);
    platform.CheckIoStatus();
}

void WriteOutLog(PlatformServices& platform, RunLog& log) {
    if (log.LogUnusable || log.LogFile.state != FileState::Writing) return;
    platform.WriteOut(log.LogFile);
    GiveUpAndSaySo(platform, log);
}
