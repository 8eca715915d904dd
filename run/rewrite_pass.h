// The pass over the configuration: reads it once, takes the global settings, hands each
// AREA section to the area processor and writes what survives into the work file, which
// then takes the configuration's place.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

void RewriteConfiguration(RunState& run);

// Sets flag by the Yes rule when the line's first word, followed by a blank, is keyword.
void ReadKeywordFlag(const Text& keyword, bool& flag, const Text& line);
bool YesValue(const Text& keyword, const Text& line);
