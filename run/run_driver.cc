#include "run/run_driver.h"

#include "config/line_words.h"
#include "config/rewrite_pass.h"
#include "run/daily_guard.h"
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

}  // namespace

bool TryOpenForReading(PlatformServices& platform, TextFile& file) {
    platform.OpenForReading(file);
    return platform.TakeIoStatus() == 0;
}

void RunOrvane(PlatformServices& platform) {
    RunState run(platform);
    run.Log.Banner = platform.Banner();
    OpenLog(platform, run.Log, "hatch.log");

    if (!MayRunToday(platform) && !IsSwitch(platform, 1, "-D")) {
        LogLine(platform, run.Log, "Has already executed today... (use -D for ignore)");
        platform.TerminateProgram(0);
    }

    ApplyConfigSwitches(platform, run.Config);
    platform.BindFile(run.ConfigFile, run.Config.ConfigFileName);
    if (run.Config.ConfigFileName.IsEmpty() || !TryOpenForReading(platform, run.ConfigFile)) {
        LogLine(platform, run.Log, "Can't open configuration file..");
        platform.TerminateProgram(0);
    }

    RewriteConfiguration(run);
    RewriteWorkFlag(platform);
    CloseLog(platform, run.Log);
    platform.TerminateProgram(0);
}
