// The gate every file passes before it is hatched: the area's file-count and byte
// limits, and the check that the file exists.
#pragma once

#include <stdint.h>

#include "hatching/area_job.h"
#include "platform/text.h"
#include "state/run_state.h"

// What the gate says of one file.
enum class Admission : uint8_t {
    Admitted,   // it exists and fits both limits: the caller hatches it at once
    Refused,    // missing, or this run's files or bytes are used up: a later run may take it
    NeverFits,  // larger by itself than the area's byte limit: no run takes it, and each says so
};

Admission QuotasAllow(RunState& run, AreaJob& job, const Text& path);
bool CountQuotaAllows(const AreaJob& job);
Admission FileFoundWithinBytes(RunState& run, AreaJob& job, const Text& path);
