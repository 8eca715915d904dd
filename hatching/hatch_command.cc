#include "hatching/hatch_command.h"

#include "config/line_words.h"
#include "hatching/area_quotas.h"
#include "hatching/line_options.h"
#include "run/run_log.h"

namespace {

void LogHatching(RunState& run, const AreaJob& job, const Text& file) {
    Text line = " -> Hatching file ";
    Append(line, file);
    Append(line, " [");
    Append(line, NumberText(job.CurrentFileSize));
    Append(line, "/");
    Append(line, NumberText(job.FilesHatched));
    Append(line, "]");
    LogStatusLine(run.platform, run.Log, line);
}

void BuildHatchCommand(RunState& run, const AreaJob& job, const Text& file, Text& command) {
    command = run.Config.PostProgram;
    ReplaceMacro(file, "@FILE", command);
    ReplaceMacro(job.AreaTag, "@AREA", command);
    if (!job.Description.IsEmpty()) {
        ReplaceMacro(job.Description, "@DESC", command);
        if (!run.Config.AppendDescription.IsEmpty()) {
            Text appended = run.Config.AppendDescription;
            ReplaceMacro(job.Description, "@DESC", appended);
            AppendByte(command, ' ');
            Append(command, appended);
        }
    }
    AppendByte(command, ' ');
    Append(command, job.ExtraOptions);
}

void StartHatchProgram(RunState& run, const Text& command) {
    PlatformServices& platform = run.platform;
    platform.SwapInterruptVectors();
    platform.RunProgram(FirstWord(command), RestOfLine(command));
    platform.SwapInterruptVectors();
    if (platform.LastSystemError() == 0) return;
    Text error = "DOS error #";
    Append(error, NumberText(platform.LastSystemError()));
    LogErrorLine(platform, run.Log, error);
}

// The hatch program may have moved or erased the file itself; then there is nothing
// left to do. A file that stays is reported, and the run goes on either way.
void DeleteHatchedFile(RunState& run, const Text& file) {
    PlatformServices& platform = run.platform;
    {
        DirEntry entry;
        platform.SearchFirst(file, kMaskEveryEntry, entry);
        if (platform.LastSystemError() != 0) return;
    }
    Text deleting = " -> Deleting file ";
    Append(deleting, file);
    LogLine(platform, run.Log, deleting);
    // A failure the log left pending ends the run here, as it would at any checked step.
    platform.CheckIoStatus();
    TextFile doomed;
    platform.BindFile(doomed, file);
    platform.EraseFile(doomed);
    if (platform.TakeIoStatus() == 0) return;
    Text cannot = "Can't delete file ";
    Append(cannot, file);
    LogErrorLine(platform, run.Log, cannot);
}

}  // namespace

bool ProcessFileLine(RunState& run, AreaJob& job, const Text& text) {
    Text path = SystemCase(run, FirstWord(TakeLineOptions(run, job, text)));
    if (!QuotasAllow(run, job, path)) return false;
    HatchFile(run, job, path);
    return true;
}

void HatchFile(RunState& run, AreaJob& job, const Text& path) {
    Text file = FirstWord(path);
    LogHatching(run, job, file);
    Text command;
    BuildHatchCommand(run, job, file, command);
    Text executing = "Executing ";
    Append(executing, command);
    LogStatusLine(run.platform, run.Log, executing);
    StartHatchProgram(run, command);
    if (job.DeleteAfter) DeleteHatchedFile(run, file);
}
