#include "run/run_driver.h"

#include "config/line_words.h"
#include "config/rewrite_pass.h"
#include "run/daily_guard.h"
#include "run/own_files.h"
#include "run/run_log.h"
#include "run/run_state.h"

namespace {

// Exit codes beside 0 (a run that did its work or was refused for today): a scheduler
// must see that a node did nothing.
constexpr int kNothingDoneExitCode = 1;
constexpr int kRunInProgressExitCode = 75;  // try again later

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
        platform.TerminateProgram(kRunInProgressExitCode);
    }
    Text cannot = " ! Can't create lock file ";
    Append(cannot, kLockFileName);
    Append(cannot, "..");
    ConsoleLogLine(platform, cannot);
}

}  // namespace

void RunOrvane(PlatformServices& platform) {
    RunState run(platform);
    run.Log.Banner = platform.Banner();
    TakeRunLock(platform);
    OpenLog(platform, run.Log, kLogFileName);

    if (!MayRunToday(platform) && !IsSwitch(platform, 1, "-D")) {
        LogLine(platform, run.Log, "Has already executed today... (use -D for ignore)");
        platform.TerminateProgram(0);
    }

    ApplyConfigSwitches(platform, run.Config);
    // A failure that a log write left pending would pass for a configuration that
    // cannot be opened.
    platform.CheckIoStatus();
    platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
    if (run.Config.ConfigFileName.IsEmpty() || !TryOpenForReading(platform, run.ConfigFile)) {
        LogLine(platform, run.Log, "Can't open configuration file..");
        platform.TerminateProgram(kNothingDoneExitCode);
    }

    RewriteConfiguration(run);
    RewriteWorkFlag(platform);
    CloseLog(platform, run.Log);
    platform.TerminateProgram(0);
}
