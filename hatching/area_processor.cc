#include "hatching/area_processor.h"

#include "config/line_words.h"
#include "config/schedules.h"
#include "hatching/area_job.h"
#include "hatching/area_line.h"
#include "hatching/directory_scan.h"
#include "hatching/hatch_command.h"
#include "state/run_log.h"
#include "state/work_lines.h"

namespace {

void StartArea(RunState& run, AreaJob& job, const Text& areaText, bool wholeAreaLine) {
    job.AreaTag = UpperText(FirstWord(areaText));
    ++run.AreaOrdinal;

    Text scanning = "Scaning area ";
    Append(scanning, job.AreaTag);
    Append(scanning, "...[");
    AppendDecimal(scanning, run.AreaOrdinal);
    Append(scanning, "]");
    LogStatusLine(run.platform, run.Log, scanning);

    AreaLine line = ReadAreaLine(areaText);
    job.MaxFiles = line.MaxFiles;
    job.MaxBytes = line.MaxBytes;
    job.CurrentLine = line.Rest;
    if (!wholeAreaLine) {
        LogLongLine(run);
        job.AreaDue = false;
    } else if (IsScheduleWord(job.CurrentLine)) {
        bool readable = true;
        job.AreaDue = IsDueToday(run.platform, job.CurrentLine, readable);
        // An area that is never due would hold its files back without a word: a 0 meant
        // as "no limit" in front of the schedule, a stray word, a blank after DAILY.
        if (!readable) {
            LogErrorAbout(run.platform, run.Log, "Schedule of area ", job.AreaTag,
                          " can't be read, the area is never due");
        }
    }
}

// Does the work of the line just read: in a due area a FILE line is hatched and a
// DIRECTORY line scanned. True when the line then goes back into the work file; every
// line the program does not act on does, so the rewrite never loses one.
bool ActOnLine(RunState& run, AreaJob& job, bool whole) {
    const Text& line = job.CurrentLine;
    // Once the hatching has stopped, the rest of the configuration is copied as if no
    // area were due.
    if (line.IsEmpty() || line[0] == ';' || !job.AreaDue || run.HatchingStopped || IsEndLine(line)) return true;
    if (!whole) {
        bool actedOn = FirstWordIs(line, "DIRECTORY") || FirstWordIs(line, "FILE") || FirstWordIs(line, "SKIP");
        if (actedOn) LogLongLine(run);
        return true;
    }
    if (FirstWordIs(line, "SKIP")) {
        NoteSkipLine(run, job.SkipNames, line);
        return true;
    }
    if (FirstWordIs(line, "DIRECTORY")) {
        if (NamesNoDirectory(run, RestOfLine(line))) return true;
        bool finished = ProcessDirectoryLine(run, job, RestOfLine(line));
        return !finished || job.Options.StayInConfig;
    }
    if (FirstWordIs(line, "FILE")) {
        bool hatched = ProcessFileLine(run, job, RestOfLine(line));
        return !hatched || job.Options.StayInConfig;
    }
    return true;
}

}  // namespace

bool KeptAsItIs(const TextFile& file, const Text& line, bool skipLine) {
    return ComesBackAsItIs(file) && (skipLine || (!FirstWordIs(line, "DIRECTORY") && !FirstWordIs(line, "FILE")));
}

void ProcessArea(RunState& run, const Text& areaText, bool wholeAreaLine) {
    AreaJob job;
    StartArea(run, job, areaText, wholeAreaLine);
    PlatformServices& platform = run.platform;
    while (!IsEndLine(job.CurrentLine) && platform.NextLineChecked(run.ConfigFile, job.CurrentLine)) {
        if (ActOnLine(run, job, !LineIsLong(run))) {
            KeepLine(run, job.CurrentLine);
        } else {
            DropLine(run, job.CurrentLine);
        }
        // A scan read the rest of the section, and found only lines kept as they are.
        PassOverKeptLines(run, job.SkipNames.keptUpTo);
    }
}
