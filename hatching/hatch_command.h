// One file to one run of the hatch program: the FILE line, the command built from
// POSTPROG and its macros, the start of the program and the erase of -DELETE.
#pragma once

#include "hatching/area_job.h"
#include "platform/text.h"
#include "run/run_state.h"

// True when the file was hatched, that is the hatch program was run for it.
bool ProcessFileLine(RunState& run, AreaJob& job, const Text& text);
// path has just passed the quota gate.
void HatchFile(RunState& run, AreaJob& job, const Text& path);
