#include "run/run_driver.h"

#include "config/line_words.h"
#include "platform/common/failure_texts.h"
#include "run/command_line.h"
#include "run/daily_guard.h"
#include "run/rewrite_pass.h"
#include "state/configuration_guard.h"
#include "state/own_files.h"
#include "state/run_log.h"
#include "state/run_state.h"

namespace {

// Where names are case-sensitive the name reaches the system as written.
Text ConfigurationName(PlatformServices& platform, const CommandLine& line) {
    Text name = platform.ArgumentAt(line.ConfigArgument);
    return platform.NamesAreCaseSensitive() ? name : UpperText(name);
}

// The configuration named after -C, or orvane.cfg.
void ApplyConfigName(RunState& run, const CommandLine& line) {
    if (line.ConfigArgument != 0) run.Config.ConfigFileName = ConfigurationName(run.platform, line);
}

// A configuration that is also the work file, the log, the flag or a lock would be
// emptied or written into by the run itself: such a run touches nothing at all.
void RefuseRunFileAsConfiguration(PlatformServices& platform, const Text& config) {
    if (config.IsEmpty() || !IsFileOfTheRun(platform, config)) return;
    ConsoleLogLine(platform, " ! Configuration file can't be a file of the run..");
    platform.TerminateProgram(kExitNothingDone);
}

// One run at a time: two runs would hatch every file twice and write the one work file
// and the configuration at once. The lock is taken before any file is touched and goes
// with the process; a run that cannot take it does nothing, and says which lock it was,
// its name cut so that the line keeps its end.
void EndUnlessLocked(PlatformServices& platform, int32_t result, const Text& lock) {
    if (result == kNoError) return;
    if (result == kRunInProgress) {
        ConsoleLogLine(platform, " ! Another run is in progress..");
        platform.TerminateProgram(kExitRunInProgress);
    }
    constexpr int kStampLength = 19;  // " DD.MM.YY HH:MM:SS " before the text
    Text cannot = " ! Can't create lock file ";
    Append(cannot, Slice(lock, 0, kTextCapacity - kStampLength - cannot.length - 2));
    Append(cannot, "..");
    ConsoleLogLine(platform, cannot);
    platform.TerminateProgram(kExitNoLock);
}

// The lock of the current folder, then the one beside a configuration kept in another
// folder, which nodes in two folders may share: whether it is another folder is told by
// the lock file just taken, not by how the names are written.
void TakeRunLocks(PlatformServices& platform, const Text& config) {
    EndUnlessLocked(platform, platform.LockRun(kLockFileName), kLockFileName);
    if (config.IsEmpty()) return;
    Text beside = LockBesideConfiguration(platform, config);
    if (beside.IsEmpty()) {  // a name too long to be made: the message names it as written
        EndUnlessLocked(platform, kAccessDenied, platform.NameBesideAsWritten(config, kLockFileName));
    }
    // A configuration that does not exist is shared by no one: its open says so.
    if (platform.SameFile(beside, kLockFileName) || !platform.SameFile(config, config)) return;
    EndUnlessLocked(platform, platform.LockRun(beside), beside);
}

// 0 when the configuration opened, else the status its open gave.
int32_t OpenConfiguration(RunState& run) {
    PlatformServices& platform = run.platform;
    platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
    if (run.Config.ConfigFileName.IsEmpty()) return kFileNotFound;  // -C named nothing
    platform.OpenForReading(run.ConfigFile);
    int32_t status = platform.TakeIoStatus();
    if (status == kNoError) TakeConfigurationStamp(run);
    return status;
}

// A folder, a device or a pipe: the system only says that it may not be opened. A name
// it refuses though no folder lists it is a device of the system's own (CON, NUL).
bool IsNoFile(PlatformServices& platform, const Text& name, int32_t status) {
    if (status == kFileNotFound || status == kPathNotFound) return false;
    DirEntry entry;
    platform.SearchFirst(name, kMaskEveryEntry, entry);
    return platform.LastSystemError() != 0 || (entry.Attributes & (kAttrDirectory | kAttrSystem)) != 0;
}

// The log says that the run cannot go on, and which file and why, in the words of the
// failure reports: a scheduled run is read in its log. A -C that named nothing has no
// file to tell of.
[[noreturn]] void EndWithoutConfiguration(RunState& run, int32_t status) {
    PlatformServices& platform = run.platform;
    LogLine(platform, run.Log, "Can't open configuration file..");
    const Text& name = run.Config.ConfigFileName;
    if (!name.IsEmpty()) {
        Text why = " ! ";
        Append(why, name);
        Append(why, ": ");
        if (IsNoFile(platform, name, status)) {
            Append(why, "not a file");
        } else {
            Append(why, status == kPathNotFound ? Text("Path not found") : FailureText(status));
        }
        LogLine(platform, run.Log, why);
    }
    platform.TerminateProgram(kExitNothingDone);
}

// A full run on a day whose full run is done is refused, unless -D says otherwise; so is
// the preview of one, which shows what the same command without -N would do.
void EndIfRanToday(RunState& run, const CommandLine& line) {
    if (MayRunToday(run.platform) || line.IgnoreGuard) return;
    LogLine(run.platform, run.Log, "Has already executed today... (use -D for ignore)");
    run.platform.TerminateProgram(kExitDone);
}

// The second walk starts from the settings the first one began with. Apart from the
// walk, so that the fresh settings are not on the stack under it.
__attribute__((noinline)) void StartWalk(RunState& run, RunMode mode) {
    run.Config = Settings();
    run.AreaOrdinal = 0;
    run.Log.Undone = false;
    run.Mode = mode;
}

// One walk of a preview over the whole configuration; the exit code the run would end with.
int PreviewWalk(RunState& run, const CommandLine& line, RunMode mode) {
    PlatformServices& platform = run.platform;
    StartWalk(run, mode);
    run.Log.LogUnusable = true;
    run.Log.Quiet = mode == RunMode::PreviewListing;
    ApplyConfigName(run, line);
    Text start = platform.Banner();
    Append(start, ": started..");
    LogLine(platform, run.Log, start);
    if (mode == RunMode::Preview) EndIfRanToday(run, line);  // the listing walk follows one that ran
    int32_t status = OpenConfiguration(run);
    if (status != kNoError) EndWithoutConfiguration(run, status);
    RewriteConfiguration(run);
    LogLine(platform, run.Log, "End..");
    return RunExitCode(run.Log);
}

// What the same command without -N would do, on the console only: no lock, no log, no
// work file, no flag, no hatch program. The second walk decides every line again, as the
// first did, and lists those that would change, so nothing has to be kept between the two.
[[noreturn]] void PreviewRun(RunState& run, const CommandLine& line) {
    int exitCode = PreviewWalk(run, line, RunMode::Preview);
    PreviewWalk(run, line, RunMode::PreviewListing);
    run.platform.TerminateProgram(exitCode);
}

// The run itself: hatching, the rewrite, the flag and the log. A program that runs where
// one program runs at a time takes no lock.
[[noreturn]] void FullRun(RunState& run, const CommandLine& line, const Deliverable& program) {
    PlatformServices& platform = run.platform;
    ApplyConfigName(run, line);
    RefuseRunFileAsConfiguration(platform, run.Config.ConfigFileName);
    if (program.LocksRuns) TakeRunLocks(platform, run.Config.ConfigFileName);
    OpenLog(platform, run.Log, kLogFileName);
    EndIfRanToday(run, line);

    // A failure that a log write left pending would pass for a configuration that
    // cannot be opened.
    platform.CheckIoStatus();
    int32_t status = OpenConfiguration(run);
    if (status != kNoError) EndWithoutConfiguration(run, status);

    RewriteConfiguration(run);
    if (!run.HatchingStopped) RewriteWorkFlag(platform, run.Log);
    CloseLog(platform, run.Log);
    platform.TerminateProgram(RunExitCode(run.Log));
}

}  // namespace

// The command line is read before anything else happens: a question about the program
// or an argument the run does not take touches no file.
void RunOrvane(RunState& run, const Deliverable& program) {
    PlatformServices& platform = run.platform;
    CommandLine line = ReadCommandLine(platform);
    if (line.Request != RunRequest::Run) platform.TerminateProgram(AnswerCommandLine(platform, line, program));
    if (line.Preview) PreviewRun(run, line);
    FullRun(run, line, program);
}
