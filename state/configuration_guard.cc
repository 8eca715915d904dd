#include "state/configuration_guard.h"

#include "state/own_files.h"
#include "state/run_log.h"
#include "state/work_lines.h"

namespace {

// Room past the old configuration's size for what the run adds: the Skip lines of
// about a thousand long names.
constexpr uint64_t kRoomForGrowth = 64 * 1024;

}  // namespace

void TakeConfigurationStamp(RunState& run) {
    if (run.Mode != RunMode::Full) return;
    run.platform.StampOfFile(run.ConfigFile, run.ConfigStamp);
    run.platform.CheckIoStatus();
}

// A run that starts no hatch program has nothing it could not do again: only a run that
// is about to start one pays for the probe and the room.
void PrepareForHatching(RunState& run) {
    if (run.Mode != RunMode::Full) return;
    // What the pass kept so far is copied before a program that may change the
    // configuration runs.
    WriteKeptLines(run);
    if (run.ReadyForHatching) return;
    PlatformServices& platform = run.platform;
    platform.ProbeReplace(run.Config.ConfigFileName);
    platform.CheckIoStatus();
    platform.ReserveRoom(run.WorkFile, run.Config.ConfigFileName, run.ConfigStamp.Size + kRoomForGrowth);
    platform.CheckIoStatus();
    run.ReadyForHatching = true;
}

// A configuration that cannot be looked at now counts as changed: it is not ours to
// write over.
bool ConfigurationChangedMeanwhile(RunState& run) {
    FileStamp now;
    run.platform.StampOfName(run.Config.ConfigFileName, now);
    bool looked = run.platform.TakeIoStatus() == kNoError;
    return !looked || !SameStamp(now, run.ConfigStamp);
}

void KeepNewConfigurationApart(RunState& run) {
    PlatformServices& platform = run.platform;
    platform.FlushToDisk(run.WorkFile);
    platform.CheckIoStatus();
    platform.CloseFileChecked(run.WorkFile);
    platform.CloseFileChecked(run.ConfigFile);
    platform.KeepAs(run.WorkFile, kRejectedFileName);
    platform.CheckIoStatus();
    Text line = "Configuration changed during the run, new one kept as ";
    Append(line, kRejectedFileName);
    LogErrorLine(platform, run.Log, line);
}
