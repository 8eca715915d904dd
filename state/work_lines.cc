#include "state/work_lines.h"

namespace {

void ShowChange(RunState& run, const char* mark, const Text& line) {
    Text change = mark;
    Append(change, line);
    MaskControlBytes(change);
    run.platform.ConsoleWriteLine(change);
}

}  // namespace

// The line was just read from the configuration: whatever of it lies past the 255 bytes
// the logic sees comes along, and the line end becomes CR LF.
void KeepLine(RunState& run, const Text& line) {
    if (run.Mode != RunMode::Full) return;
    TextFile& config = run.ConfigFile;
    if (run.Work == WorkFileState::Pending && ComesBackAsItIs(config)) {
        run.WorkPending = run.platform.NextLineStart(config);
        return;
    }
    WriteKeptLines(run);
    run.platform.CopyLineChecked(config, line, run.WorkFile);
    if (!config.endedInCrLf) run.Work = WorkFileState::Changed;
}

bool ComesBackAsItIs(const TextFile& file) { return !file.lineCut && file.endedInCrLf; }

// They count among the lines kept so far once the line at `upTo` is kept.
void PassOverKeptLines(RunState& run, uint32_t& upTo) {
    if (upTo == 0) return;
    if (run.Work == WorkFileState::Pending) {
        run.platform.ReadFrom(run.ConfigFile, upTo, true);
        run.platform.CheckIoStatus();
    }
    upTo = 0;
}

bool LineIsLong(const RunState& run) { return run.ConfigFile.lineCut; }

void LogLongLine(RunState& run) { LogErrorLine(run.platform, run.Log, "Line longer than 255 bytes left as it is"); }

void DropLine(RunState& run, const Text& line) {
    if (run.Mode == RunMode::Full) {
        WriteKeptLines(run);
        run.Work = WorkFileState::Changed;
    }
    if (run.Mode == RunMode::PreviewListing) ShowChange(run, "- ", line);
}

void AddLine(RunState& run, const Text& line) {
    if (run.Mode == RunMode::Full) {
        WriteKeptLines(run);
        run.Work = WorkFileState::Changed;
        run.platform.WriteLineChecked(run.WorkFile, line);
    }
    if (run.Mode == RunMode::PreviewListing) ShowChange(run, "+ ", line);
}

void WriteKeptLines(RunState& run) {
    if (run.Work != WorkFileState::Pending) return;
    run.Work = WorkFileState::Copied;
    run.platform.CopyHead(run.ConfigFile, run.WorkPending, run.WorkFile);
    run.platform.CheckIoStatus();
}
