// The area processor: works through one AREA section, reading its lines from the open
// configuration and deciding for each whether it goes into the work file.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// areaText is the upper-cased rest of the AREA line, which the pass has copied already.
// A section whose AREA line is not whole is copied as if it were not due.
void ProcessArea(RunState& run, const Text& areaText, bool wholeAreaLine = true);
