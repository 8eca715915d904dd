// The scan of a DIRECTORY line: every file of the directory that no SKIP line of the
// section names and the quotas admit is hatched, and a Skip line is written for it.
#pragma once

#include "hatching/area_job.h"
#include "platform/text.h"
#include "state/run_state.h"

// With nothing after the keyword, the scan would list the current folder under names no
// one wrote: the line is reported (true) and kept, unscanned.
bool NamesNoDirectory(RunState& run, const Text& text);
// True when the line is done with: nothing was hatched from it in this run, and no file of
// it is waiting for a hatch program that did not start or did not hatch it.
bool ProcessDirectoryLine(RunState& run, AreaJob& job, const Text& text);
