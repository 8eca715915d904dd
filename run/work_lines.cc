#include "run/work_lines.h"

namespace {

void ShowChange(RunState& run, const char* mark, const Text& line) {
    Text change = mark;
    Append(change, line);
    run.platform.ConsoleWriteLine(change);
}

}  // namespace

void KeepLine(RunState& run, const Text& line) {
    if (run.Mode == RunMode::Full) run.platform.WriteLineChecked(run.WorkFile, line);
}

void DropLine(RunState& run, const Text& line) {
    if (run.Mode == RunMode::PreviewListing) ShowChange(run, "- ", line);
}

void AddLine(RunState& run, const Text& line) {
    if (run.Mode == RunMode::Full) run.platform.WriteLineChecked(run.WorkFile, line);
    if (run.Mode == RunMode::PreviewListing) ShowChange(run, "+ ", line);
}
