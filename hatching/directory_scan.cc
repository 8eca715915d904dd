#include "hatching/directory_scan.h"

#include "config/line_words.h"
#include "hatching/area_quotas.h"
#include "hatching/hatch_command.h"
#include "hatching/line_options.h"
#include "hatching/skip_list.h"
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

// True when the entry was hatched.
bool HatchEntry(RunState& run, AreaJob& job, SkipIndex& skips, const Text& directory, const Text& name) {
    if (!SkipListAllows(run, skips, name)) return false;
    Text path = SystemCase(run, directory);
    Append(path, name);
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

bool ProcessDirectoryLine(RunState& run, AreaJob& job, const Text& text) {
    Text directory = TakeLineOptions(run, job, text);
    LogScanning(run, directory);

    PlatformServices& platform = run.platform;
    Text pattern = directory;
    Append(pattern, "*.*");
    bool nothingHatched = true;
    SkipIndex skips;  // read at the first entry: a scan that lists nothing reads no configuration
    DirEntry entry;
    for (platform.SearchFirst(pattern, kMaskPlainFiles, entry, Listing::NamesOnly); platform.LastSystemError() == 0;
         platform.SearchNext(entry)) {
        Text name = SystemCase(run, entry.Name);
        if (HatchEntry(run, job, skips, directory, name)) nothingHatched = false;
    }
    return nothingHatched;
}
