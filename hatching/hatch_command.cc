#include "hatching/hatch_command.h"

#include "config/line_words.h"
#include "hatching/area_quotas.h"
#include "hatching/line_options.h"
#include "state/configuration_guard.h"
#include "state/run_log.h"

namespace {

void LogHatching(RunState& run, const AreaJob& job, const Text& file) {
    Text line = " -> Hatching file ";
    Append(line, file);
    Append(line, " [");
    AppendDecimal(line, job.CurrentFileSize);
    Append(line, "/");
    AppendDecimal(line, job.FilesHatched);
    Append(line, "]");
    LogStatusLine(run.platform, run.Log, line);
}

// Adds a blank and the piece; false when the command cannot hold them whole.
bool AddToCommand(Text& command, const Text& piece) {
    bool whole = command.length + 1 + piece.length <= kTextCapacity;
    AppendByte(command, ' ');
    Append(command, piece);
    return whole;
}

// The macros are found in POSTPROG and APPENDDESC as written, so that a path, tag or
// description holding a macro's text reaches the hatch program as it is. False when the
// command does not fit whole, the blank before the extra options included.
bool BuildHatchCommand(RunState& run, const AreaJob& job, const Text& file, Text& command) {
    const MacroValue macros[] = {{"@FILE", &file}, {"@AREA", &job.AreaTag}, {"@DESC", &job.Options.Description}};
    bool described = !job.Options.Description.IsEmpty();
    bool whole = FillMacros(run.Config.PostProgram, macros, described ? 3 : 2, command);
    if (described && !run.Config.AppendDescription.IsEmpty()) {
        Text appended = run.Config.AppendDescription;
        whole = ReplaceMacro(job.Options.Description, "@DESC", appended) && whole;
        whole = AddToCommand(command, appended) && whole;
    }
    return AddToCommand(command, job.Options.ExtraOptions) && whole;
}

// A command is started whole or not at all: the system's limits are the binding's to
// tell, for the program name and tail as it would really pass them.
bool CommandFitsWhole(RunState& run, const AreaJob& job, const Text& file, Text& command) {
    if (!BuildHatchCommand(run, job, file, command)) return false;
    return run.platform.CommandFits(FirstWord(command), RestOfLine(command));
}

void LogTooLong(RunState& run, const Text& file) {
    LogErrorAbout(run.platform, run.Log, "Hatch command too long for ", file, "");
}

void LogNotStarted(RunState& run, int32_t error) {
    Text line = "DOS error #";
    AppendDecimal(line, error);
    LogErrorLine(run.platform, run.Log, line);
}

// True when the hatch program was started.
bool StartHatchProgram(RunState& run, const Text& command) {
    PlatformServices& platform = run.platform;
    // A hatch program that writes to the log too lands after our whole lines. Until the
    // first one starts, a log that cannot be written ends the run with nothing hatched;
    // from then on it is given up instead (run_log.h), and nothing is left to check.
    WriteOutLog(platform, run.Log);
    platform.CheckIoStatus();
    platform.RunProgram(FirstWord(command), RestOfLine(command));
    // A file of the run's that could not be set aside around it, or the configuration not
    // there to be opened again after it (DOS), ends the run here.
    platform.CheckIoStatus();
    if (platform.LastSystemError() == 0) return true;
    LogNotStarted(run, platform.LastSystemError());
    return false;
}

// A preview starts nothing, but it foresees a hatch program that is not there: the run
// would log that it did not start, and keep the file.
bool HatchProgramIsThere(RunState& run, const Text& command) {
    DirEntry entry;
    run.platform.SearchFirst(FirstWord(command), kMaskEveryEntry, entry);
    int32_t error = run.platform.LastSystemError();
    if (error == 0) return true;
    LogNotStarted(run, error == kPathNotFound ? kPathNotFound : kFileNotFound);
    return false;
}

// True when the hatch program ended by itself with exit code 0; else the way it ended is
// logged. The code is shown unsigned, as Windows gives its status values.
bool HatchProgramSucceeded(RunState& run) {
    const ProgramOutcome& outcome = run.platform.LastOutcome();
    if (!outcome.EndedBySignal && outcome.Code == 0) return true;
    Text line = outcome.EndedBySignal ? "Hatch program ended by signal " : "Hatch program ended with exit code ";
    AppendDecimal(line, outcome.Code);
    LogErrorLine(run.platform, run.Log, line);
    return false;
}

// The hatch program may have moved or erased the file itself; then there is nothing
// left to do. A file that stays is reported, and the run goes on either way.
void DeleteHatchedFile(RunState& run, const Text& file) {
    PlatformServices& platform = run.platform;
    {
        DirEntry entry;
        platform.SearchFirst(file, kMaskEveryEntry, entry);
        if (platform.LastSystemError() != 0) return;
    }
    Text deleting = " -> Deleting file ";
    Append(deleting, file);
    LogLine(platform, run.Log, deleting);
    // A failure the log left pending ends the run here, as it would at any checked step.
    platform.CheckIoStatus();
    TextFile doomed;
    platform.BindFile(doomed, file);
    platform.EraseFile(doomed);
    if (platform.TakeIoStatus() == 0) return;
    LogErrorAbout(platform, run.Log, "Can't delete file ", file, "");
}

// A stop request is acted on between steps, before a hatch program starts and once one
// has ended: no further hatch program starts, and the run finishes the rest of its work
// (run_state.h). Said once, however many requests come.
bool StoppedByRequest(RunState& run) {
    if (run.HatchingStopped || !run.platform.StopRequested()) return run.HatchingStopped;
    LogErrorLine(run.platform, run.Log, "Stopped by request, the rest is left for the next run");
    run.HatchingStopped = true;
    return true;
}

}  // namespace

bool IsHatchablePath(const Text& path, const Text& specialBytes) {
    for (int i = 0; i < path.length; ++i) {
        uint8_t byte = static_cast<uint8_t>(path[i]);
        if (byte <= 0x20 || byte == '"' || FindByte(specialBytes, path[i]) >= 0) return false;
    }
    return true;
}

bool IsHatchablePath(RunState& run, const Text& path) {
    return IsHatchablePath(path, run.platform.InterpreterSpecialBytes()) && run.platform.TakesNameAsWritten(path);
}

void LogUnhatchable(RunState& run, const Text& path) {
    Text line = " -> File ";
    Append(line, path);
    Append(line, " has a name that can't be hatched..");
    LogUndoneLine(run.platform, run.Log, line);
}

bool ProcessFileLine(RunState& run, AreaJob& job, const Text& text) {
    Text path = FirstWord(ParseLineOptions(run, text, job.Options));
    if (!IsHatchablePath(run, path)) {
        LogUnhatchable(run, path);
        return false;
    }
    if (QuotasAllow(run, job, path) != Admission::Admitted) return false;
    return HatchFile(run, job, path);
}

// Only a hatch program that ended well has taken the file. One that ended with another
// code, or by a signal, says that it did not hatch: the file stays where it is, and its
// line, so that the next due run tries again, as for a program that did not start.
bool HatchFile(RunState& run, AreaJob& job, const Text& path) {
    // A preview starts nothing, so it has nothing to stop.
    bool preview = run.Mode != RunMode::Full;
    if (!preview && StoppedByRequest(run)) return false;
    Text file = FirstWord(path);
    LogHatching(run, job, file);
    Text command;
    if (!CommandFitsWhole(run, job, file, command)) {
        LogTooLong(run, file);
        return false;
    }
    // A preview shows the command and takes the file as hatched when the program is
    // there, so that the rest of the walk goes as the real run would.
    PrepareForHatching(run);
    Text executing = preview ? "Would execute " : "Executing ";
    Append(executing, command);
    LogStatusLine(run.platform, run.Log, executing);
    if (preview) return HatchProgramIsThere(run, command);
    if (!StartHatchProgram(run, command)) return false;
    bool hatched = HatchProgramSucceeded(run);
    CheckOwnFilesAfterHatch(run);
    if (hatched && job.Options.DeleteAfter) DeleteHatchedFile(run, file);
    StoppedByRequest(run);
    return hatched;
}
