// The gate every file passes before it is hatched: the area's file-count and byte
// limits, and the check that the file exists.
#pragma once

#include "hatching/area_job.h"
#include "platform/text.h"
#include "state/run_state.h"

// True when the file exists and fits both limits; the caller then hatches it at once.
bool QuotasAllow(RunState& run, AreaJob& job, const Text& path);
bool CountQuotaAllows(const AreaJob& job);
bool FileFoundWithinBytes(RunState& run, AreaJob& job, const Text& path);
