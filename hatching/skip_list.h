// The lookup of a directory entry among the SKIP lines of the section in hand.
#pragma once

#include "platform/text.h"
#include "run/run_state.h"

// False when a SKIP line of the current section names the entry. Reads the configuration
// from disk, which holds it as it was when the run began; a configuration that cannot be
// opened ends the run, since taking every entry as allowed would hatch them all again.
bool SkipListAllows(RunState& run, const Text& name);
