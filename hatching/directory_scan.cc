#include "hatching/directory_scan.h"

#include "config/line_words.h"
#include "hatching/area_quotas.h"
#include "hatching/hatch_command.h"
#include "hatching/line_options.h"
#include "hatching/skip_list.h"
#include "state/own_files.h"
#include "state/run_log.h"
#include "state/work_lines.h"

namespace {

void LogScanning(RunState& run, const Text& directory) {
    Text line = " -> Scaning directory ";
    Append(line, directory);
    Append(line, "...");
    LogStatusLine(run.platform, run.Log, line);
}

// What became of one entry of the directory.
enum class EntryFate : uint8_t {
    PassedOver,  // named by a SKIP line, refused, or kept out by this run's quotas
    Hatched,     // its hatch program ended with 0; a Skip line says so
    // Not hatched, and its line stays for the next run: its hatch program did not start or
    // did not hatch it, or it is larger than the byte limit (each due run says so).
    Waiting,
};

// A Skip line that would be cut could never name the entry again, and a path that would
// be cut names another file: such an entry is never hatched. Nor is one whose path holds
// a wildcard (from the DIRECTORY line or the name): the presence check, the hatch program
// and the erase after it would take it for every file it matches, the run's own included.
bool CanBeHatched(RunState& run, const Text& directory, const Text& name, const Text& path) {
    constexpr int kSkipKeyword = 5;  // "Skip "
    if (kSkipKeyword + name.length > kTextCapacity) return false;
    if (directory.length + name.length > kTextCapacity) return false;
    if (FindByte(path, '*') >= 0 || FindByte(path, '?') >= 0) return false;
    return IsHatchablePath(run, path);
}

// Past the system's ceiling the directory is not scanned: reading the configuration
// once for every entry instead would hold the run, and the lock, for hours.
void LogTooManySkipNames(RunState& run, const Text& directory) {
    LogErrorAbout(run.platform, run.Log, "Too many SKIP names for ", directory, "");
}

EntryFate HatchEntry(RunState& run, AreaJob& job, SkipIndex& skips, const Text& directory, const Text& name) {
    if (!SkipListAllows(run, skips, name)) return EntryFate::PassedOver;
    Text path = directory;
    Append(path, name);
    // The run's own files may lie in a folder a DIRECTORY line names, under any
    // spelling of it: they are never hatched (nor erased after), and pass without a word.
    if (IsOwnFile(run.platform, run.Config.ConfigFileName, path)) return EntryFate::PassedOver;
    if (!CanBeHatched(run, directory, name, path)) {
        LogUnhatchable(run, path);
        return EntryFate::PassedOver;
    }
    Admission admission = QuotasAllow(run, job, path);
    if (admission == Admission::NeverFits) return EntryFate::Waiting;
    if (admission == Admission::Refused) return EntryFate::PassedOver;
    if (!HatchFile(run, job, path)) return EntryFate::Waiting;
    Text skip = "Skip ";
    Append(skip, name);
    AddLine(run, skip);
    return EntryFate::Hatched;
}

// Only "not found" means a missing or empty folder. A folder that may not be read, a
// link loop or a failing disk is not an empty folder: the line stays for the next run.
bool ListedToTheEnd(int32_t searchResult) {
    return searchResult == kFileNotFound || searchResult == kPathNotFound || searchResult == kNoMoreEntries;
}

void LogCannotScan(RunState& run, const Text& directory, int32_t searchResult) {
    Text line = "Can't scan directory ";
    Append(line, directory);
    Append(line, " (DOS error #");
    AppendDecimal(line, searchResult);
    Append(line, ")");
    LogErrorLine(run.platform, run.Log, line);
}

}  // namespace

bool NamesNoDirectory(RunState& run, const Text& text) {
    if (!text.IsEmpty()) return false;
    LogErrorLine(run.platform, run.Log, "DIRECTORY line names no directory");
    return true;
}

bool ProcessDirectoryLine(RunState& run, AreaJob& job, const Text& text) {
    Text directory = ParseLineOptions(run, text, job.Options);
    // A line that is the folder alone shows it as written.
    const Text& shown = WordCount(text) == 1 ? text : directory;
    LogScanning(run, shown);
    // A folder the system would take changed is another folder: the line stays, unscanned.
    if (!run.platform.TakesNameAsWritten(directory)) {
        LogUnhatchable(run, directory);
        return false;
    }

    PlatformServices& platform = run.platform;
    Text pattern = directory;
    Append(pattern, "*.*");
    bool finished = true;
    bool tooMany = false;
    // Read at the first entry: a scan that lists nothing reads no configuration.
    SkipIndex skips(job.SkipNames);
    DirEntry entry;
    for (platform.SearchFirst(pattern, kMaskPlainFiles, entry, EntryFields::NamesOnly);
         platform.LastSystemError() == 0 && !run.HatchingStopped; platform.SearchNext(entry)) {
        if (!PrepareSkipIndex(run, skips)) {
            tooMany = true;
            break;
        }
        // In place: a copy of every entry's name cost a large folder's scan as much as
        // its lookup did.
        PutInSystemCase(run, entry.Name);
        if (HatchEntry(run, job, skips, directory, entry.Name) != EntryFate::PassedOver) finished = false;
    }
    int32_t listed = platform.LastSystemError();
    EndSkipIndex(run, skips);
    if (tooMany) {
        LogTooManySkipNames(run, shown);
        return false;  // the line stays for a run that can scan it
    }
    // A scan that stopped part way stays, below the Skip lines of what it hatched.
    if (run.HatchingStopped) return false;
    if (ListedToTheEnd(listed)) return finished;
    LogCannotScan(run, shown, listed);
    return false;
}
