// One file to one run of the hatch program: the FILE line, the command built from
// POSTPROG and its macros, the start of the program and the erase of -DELETE.
#pragma once

#include "hatching/area_job.h"
#include "platform/text.h"
#include "state/run_state.h"

// True when the file was hatched: its hatch program ran and ended with exit code 0.
bool ProcessFileLine(RunState& run, AreaJob& job, const Text& text);
// path has just passed the quota gate. True when the hatch program ran and ended with
// exit code 0; false when it could not be started, the command would not fit whole, or
// it ended otherwise, and the file waits for the next run.
bool HatchFile(RunState& run, AreaJob& job, const Text& path);
// False for a path that would reach the hatch program split, or be read by the command
// interpreter that may start it: a blank, a control byte, a double quote, or one of
// specialBytes (the system's own, see InterpreterSpecialBytes).
bool IsHatchablePath(const Text& path, const Text& specialBytes);
// The same with the system's bytes, and false too for a path the system would take
// changed (see PlatformServices::TakesNameAsWritten).
bool IsHatchablePath(RunState& run, const Text& path);
void LogUnhatchable(RunState& run, const Text& path);
