#include "run/run_driver.h"

#include "config/line_words.h"
#include "config/rewrite_pass.h"
#include "run/configuration_guard.h"
#include "run/daily_guard.h"
#include "run/own_files.h"
#include "run/run_log.h"
#include "run/run_state.h"

namespace {

bool IsSwitch(PlatformServices& platform, int position, const char* name) {
    return Equals(UpperText(platform.ArgumentAt(position)), name);
}

// Where names are case-sensitive the name reaches the system as written.
Text ConfigurationName(PlatformServices& platform, int position) {
    Text name = platform.ArgumentAt(position);
    return platform.NamesAreCaseSensitive() ? name : UpperText(name);
}

void ApplyConfigSwitches(PlatformServices& platform, Settings& settings) {
    if (IsSwitch(platform, 1, "-C")) settings.ConfigFileName = ConfigurationName(platform, 2);
    if (IsSwitch(platform, 2, "-C")) settings.ConfigFileName = ConfigurationName(platform, 3);
}

// One run at a time: two runs would hatch every file twice and write the one work file
// and the configuration at once. The lock is taken before any file is touched and goes
// with the process; a folder where it cannot be made does not stop the run.
void TakeRunLock(PlatformServices& platform) {
    int32_t result = platform.LockRun(kLockFileName);
    if (result == kNoError) return;
    if (result == kRunInProgress) {
        ConsoleLogLine(platform, " ! Another run is in progress..");
        platform.TerminateProgram(kExitRunInProgress);
    }
    Text cannot = " ! Can't create lock file ";
    Append(cannot, kLockFileName);
    Append(cannot, "..");
    ConsoleLogLine(platform, cannot);
}

// -N in any of the three places, except as the name that follows -C.
bool IsPreview(PlatformServices& platform) {
    for (int position = 1; position <= 3; ++position) {
        bool named = position > 1 && IsSwitch(platform, position - 1, "-C");
        if (!named && IsSwitch(platform, position, "-N")) return true;
    }
    return false;
}

bool OpenConfiguration(RunState& run) {
    PlatformServices& platform = run.platform;
    ApplyConfigSwitches(platform, run.Config);
    platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
    if (run.Config.ConfigFileName.IsEmpty() || !TryOpenForReading(platform, run.ConfigFile)) return false;
    TakeConfigurationStamp(run);
    return true;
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
int PreviewWalk(RunState& run, RunMode mode) {
    PlatformServices& platform = run.platform;
    StartWalk(run, mode);
    run.Log.Banner = platform.Banner();
    run.Log.LogUnusable = true;
    run.Log.Quiet = mode == RunMode::PreviewListing;
    Text start = run.Log.Banner;
    Append(start, ": started..");
    LogLine(platform, run.Log, start);
    if (!OpenConfiguration(run)) {
        LogLine(platform, run.Log, "Can't open configuration file..");
        platform.TerminateProgram(kExitNothingDone);
    }
    RewriteConfiguration(run);
    LogLine(platform, run.Log, "End..");
    return RunExitCode(run.Log);
}

// What the next run would do, on the console only: no lock, no log, no work file, no
// flag, no hatch program. The second walk decides every line again, as the first did,
// and lists those that would change, so nothing has to be kept between the two.
[[noreturn]] void PreviewRun(RunState& run) {
    int exitCode = PreviewWalk(run, RunMode::Preview);
    PreviewWalk(run, RunMode::PreviewListing);
    run.platform.TerminateProgram(exitCode);
}

// The run itself: hatching, the rewrite, the flag and the log.
[[noreturn]] void FullRun(RunState& run) {
    PlatformServices& platform = run.platform;
    run.Log.Banner = platform.Banner();
    TakeRunLock(platform);
    OpenLog(platform, run.Log, kLogFileName);

    if (!MayRunToday(platform) && !IsSwitch(platform, 1, "-D")) {
        LogLine(platform, run.Log, "Has already executed today... (use -D for ignore)");
        platform.TerminateProgram(0);
    }

    // A failure that a log write left pending would pass for a configuration that
    // cannot be opened.
    platform.CheckIoStatus();
    if (!OpenConfiguration(run)) {
        LogLine(platform, run.Log, "Can't open configuration file..");
        platform.TerminateProgram(kExitNothingDone);
    }

    RewriteConfiguration(run);
    RewriteWorkFlag(platform, run.Log);
    CloseLog(platform, run.Log);
    platform.TerminateProgram(RunExitCode(run.Log));
}

}  // namespace

bool TryOpenForReading(PlatformServices& platform, TextFile& file) {
    platform.OpenForReading(file);
    return platform.TakeIoStatus() == 0;
}

void RunOrvane(RunState& run) {
    if (IsPreview(run.platform)) PreviewRun(run);
    FullRun(run);
}
