#include "hatching/directory_scan.h"

#include "config/line_words.h"
#include "hatching/area_quotas.h"
#include "hatching/hatch_command.h"
#include "hatching/line_options.h"
#include "hatching/skip_list.h"
#include "run/own_files.h"
#include "run/run_log.h"

namespace {

void LogScanning(RunState& run, const Text& directory) {
    Text line = " -> Scaning directory ";
    Append(line, directory);
    Append(line, "...");
    LogStatusLine(run.platform, run.Log, line);
}

void LogUnhatchable(RunState& run, const Text& path) {
    Text line = " -> File ";
    Append(line, path);
    Append(line, " has a name that can't be hatched..");
    LogLine(run.platform, run.Log, line);
}

// The run's own files may lie in a folder a DIRECTORY line names, under any spelling
// of it: they are never hatched (nor erased after), and pass without a word.
bool IsOwnFile(RunState& run, const Text& path) {
    PlatformServices& platform = run.platform;
    const Text& config = run.Config.ConfigFileName;
    return platform.SameFile(path, config) || platform.SameFile(path, kWorkFileName) ||
           platform.SameFile(path, platform.ReplacementCopyName(config)) || platform.SameFile(path, kLogFileName) ||
           platform.SameFile(path, kWorkFlagName) || platform.SameFile(path, kLockFileName);
}

// True when the entry was hatched.
bool HatchEntry(RunState& run, AreaJob& job, const Text& directory, const Text& name) {
    if (!SkipListAllows(run, name)) return false;
    Text path = SystemCase(run, directory);
    Append(path, name);
    if (IsOwnFile(run, path)) return false;
    if (!IsHatchableName(name)) {
        LogUnhatchable(run, path);
        return false;
    }
    if (!QuotasAllow(run, job, path)) return false;
    HatchFile(run, job, path);
    Text skip = "Skip ";
    Append(skip, name);
    run.platform.WriteLineChecked(run.WorkFile, skip);
    return true;
}

}  // namespace

bool IsHatchableName(const Text& name) {
    for (int i = 0; i < name.length; ++i) {
        uint8_t byte = static_cast<uint8_t>(name[i]);
        if (byte <= 0x20 || byte == '"') return false;
    }
    return true;
}

bool NamesNoDirectory(RunState& run, const Text& text) {
    if (!text.IsEmpty()) return false;
    LogErrorLine(run.platform, run.Log, "DIRECTORY line names no directory");
    return true;
}

bool ProcessDirectoryLine(RunState& run, AreaJob& job, const Text& text) {
    Text directory = TakeLineOptions(run, job, text);
    LogScanning(run, directory);

    PlatformServices& platform = run.platform;
    Text pattern = directory;
    Append(pattern, "*.*");
    bool nothingHatched = true;
    DirEntry entry;
    for (platform.SearchFirst(pattern, kMaskPlainFiles, entry); platform.LastSystemError() == 0;
         platform.SearchNext(entry)) {
        Text name = SystemCase(run, entry.Name);
        if (HatchEntry(run, job, directory, name)) nothingHatched = false;
    }
    return nothingHatched;
}
