// The area processor: works through one AREA section, reading its lines from the open
// configuration and deciding for each whether it goes into the work file.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// areaText is the upper-cased rest of the AREA line, which the pass has copied already.
// A section whose AREA line is not whole is copied as if it were not due.
void ProcessArea(RunState& run, const Text& areaText, bool wholeAreaLine = true);

// Whether a due section's line, just read from `file`, is one the pass only keeps, as it
// is: neither a FILE nor a DIRECTORY line (as no SKIP line is), nor one it writes anew
// (work_lines.h).
bool KeptAsItIs(const TextFile& file, const Text& line, bool skipLine);
