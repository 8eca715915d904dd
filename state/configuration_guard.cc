#include "state/configuration_guard.h"

#include "config/line_words.h"
#include "state/own_files.h"
#include "state/run_log.h"
#include "state/work_lines.h"

namespace {

// Room past the old configuration's size for what the run adds: the Skip lines of
// about a thousand long names.
constexpr uint64_t kRoomForGrowth = 64 * 1024;

// The rest of the configuration goes into the new one as it is, for a later run today.
void LogOwnFileGone(RunState& run, const Text& name) {
    Text line = name;
    Append(line, " was removed or replaced during the run");
    LogErrorLine(run.platform, run.Log, line);
    run.HatchingStopped = true;
}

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

// The lines written so far are the record of what this run hatched: the work file must
// reach the replace whole, or the configuration stays as it was. A lost copy beside the
// configuration held only room, and a lost lock keeps no other run out any more: the run
// goes on to the replace without them.
void CheckOwnFilesAfterHatch(RunState& run) {
    PlatformServices& platform = run.platform;
    if (!run.WorkFile.bound) return;  // no pass around the hatch: nothing of its own to lose
    if (!platform.StillUnderItsName(run.WorkFile)) {
        LogOwnFileGone(run, kWorkFileName);
        platform.WriteOutAgain(run.WorkFile);
        platform.CheckIoStatus();
    }
    if (!platform.HeldCopyStillThere()) LogOwnFileGone(run, platform.ReplacementCopyName(run.Config.ConfigFileName));
    Text lock;
    if (!platform.LocksStillHeld(lock)) LogOwnFileGone(run, lock);
}

// A configuration that cannot be looked at now counts as changed: it is not ours to
// write over.
bool ConfigurationChangedMeanwhile(RunState& run, int32_t& lookFailed) {
    FileStamp now;
    run.platform.StampOfName(run.Config.ConfigFileName, now);
    lookFailed = run.platform.TakeIoStatus();
    return lookFailed != kNoError || !SameStamp(now, run.ConfigStamp);
}

// The new text lies whole in the work file before it goes anywhere: when orvane.rej cannot
// take it (a folder stands there), it stays there, and the error line says where.
void KeepNewConfigurationApart(RunState& run, int32_t lookFailed) {
    PlatformServices& platform = run.platform;
    platform.FlushToDisk(run.WorkFile);
    platform.CheckIoStatus();
    platform.CloseFileChecked(run.WorkFile);
    platform.CloseFileChecked(run.ConfigFile);
    platform.KeepAs(run.WorkFile, kRejectedFileName);
    bool kept = platform.TakeIoStatus() == kNoError;
    const char* why = lookFailed == kNoError ? "Configuration changed during the run"
                                             : "Configuration could not be checked (DOS error #";
    Text line = why;
    if (lookFailed != kNoError) {
        AppendDecimal(line, lookFailed);
        AppendByte(line, ')');
    }
    Append(line, kept ? ", new one kept as orvane.rej" : ", new one kept as orvane.tmp until the next run");
    LogErrorLine(platform, run.Log, line);
}
