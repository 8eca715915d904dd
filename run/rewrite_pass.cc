#include "run/rewrite_pass.h"

#include "config/line_words.h"
#include "hatching/area_processor.h"
#include "state/configuration_guard.h"
#include "state/own_files.h"
#include "state/run_log.h"
#include "state/work_lines.h"

namespace {

bool IsSettingLine(const Text& line) {
    return FirstWordIs(line, "DOSERROR") || FirstWordIs(line, "POSTPROG") || FirstWordIs(line, "APPENDDESC");
}

void TakeSettingsFrom(RunState& run, const Text& line) {
    ReadKeywordFlag("DOSERROR", run.Config.DosErrorFlag, line);
    if (FirstWordIs(line, "POSTPROG")) run.Config.PostProgram = RestOfLine(line);
    if (FirstWordIs(line, "APPENDDESC")) run.Config.AppendDescription = RestOfLine(line);
}

// A work file that could not be erased is harmless: the next run makes it anew.
void DiscardWorkFile(RunState& run) {
    PlatformServices& platform = run.platform;
    platform.CloseFileChecked(run.WorkFile);
    platform.Discard(run.WorkFile);
    platform.TakeIoStatus();
}

// The work file goes to disk before it replaces the configuration, so a crash at any
// moment leaves the old configuration or the new one, never a part: in one step where
// the system renames over a file, else with the new one whole under its own name while
// the old one is erased (ReplaceTarget). The configuration is closed already.
void ReplaceConfiguration(RunState& run) {
    PlatformServices& platform = run.platform;
    platform.FlushToDisk(run.WorkFile);
    platform.CheckIoStatus();
    platform.CloseFileChecked(run.WorkFile);
    platform.ReplaceTarget(run.WorkFile, run.Config.ConfigFileName);
    platform.CheckIoStatus();
}

// A run that changed nothing leaves the configuration alone, neither replaced nor put
// on disk again: its work file holds no line. A configuration with other line ends
// than CR LF still changes once.
void EndFullPass(RunState& run) {
    PlatformServices& platform = run.platform;
    if (run.Work == WorkFileState::Pending) {
        platform.CloseFileChecked(run.ConfigFile);
        DiscardWorkFile(run);
        return;
    }
    // A Ctrl-Z ends the text, but what follows it is the operator's: it comes back
    // unchanged, the Ctrl-Z included, so the next run stops there too.
    platform.CopyRestOfFile(run.ConfigFile, run.WorkFile);
    platform.CheckIoStatus();
    int32_t lookFailed = kNoError;
    if (ConfigurationChangedMeanwhile(run, lookFailed)) {
        KeepNewConfigurationApart(run, lookFailed);
        return;
    }
    platform.CloseFileChecked(run.ConfigFile);
    if (run.Work == WorkFileState::Changed) {
        ReplaceConfiguration(run);
    } else {
        DiscardWorkFile(run);
    }
}

}  // namespace

void RewriteConfiguration(RunState& run) {
    PlatformServices& platform = run.platform;
    bool full = run.Mode == RunMode::Full;
    run.Work = full ? WorkFileState::Pending : WorkFileState::Copied;
    run.WorkPending = 0;
    if (full) {
        // Made anew with no wider rights than the configuration it will become: it
        // holds what the configuration holds, a POSTPROG password included.
        platform.BindFile(run.WorkFile, kWorkFileName);
        platform.CreateOwnFile(run.WorkFile, run.Config.ConfigFileName);
        platform.CheckIoStatus();
        platform.WriteInBlock(run.WorkFile);  // read by nobody until the pass is done
    }

    Text loading = "Loading configuration file ";
    Append(loading, run.Config.ConfigFileName);
    LogStatusLine(platform, run.Log, loading);

    Text line;
    while (platform.NextLineChecked(run.ConfigFile, line)) {
        bool whole = !LineIsLong(run);
        KeepLine(run, line);
        // A long setting keeps the value from above; a long AREA line's section is copied.
        if (!whole && IsSettingLine(line)) LogLongLine(run);
        if (whole) TakeSettingsFrom(run, line);
        if (FirstWordIs(line, "AREA")) ProcessArea(run, UpperText(RestOfLine(line)), whole);
    }
    if (full) {
        EndFullPass(run);
    } else {
        platform.CloseFileChecked(run.ConfigFile);
    }
}

void ReadKeywordFlag(const Text& keyword, bool& flag, const Text& line) {
    Text stripped = line;
    TrimLeadingBlanks(stripped);
    int blank = FindByte(stripped, ' ');
    if (blank < 0) return;
    if (Equals(UpperText(Slice(stripped, 0, blank)), keyword)) flag = YesValue(keyword, stripped);
}

bool YesValue(const Text& keyword, const Text& line) {
    Text value = RestOfLine(line);
    if (value.IsEmpty() || Equals(UpperText(value), UpperText(keyword))) return false;
    return UpperText(value)[0] == 'Y';
}
