// What keeps the configuration whole around the hatches, which nothing can undo: the
// replace proved possible and room taken for the new configuration before the first
// hatch program starts, and a configuration that someone else changed during the run
// left as they left it.
#pragma once

#include "state/run_state.h"

// Right after the configuration was opened: what it is, to be compared at the end.
void TakeConfigurationStamp(RunState& run);
// Before every hatch program of a full run: the lines kept so far are written, and at
// the first call the replace is proved and room taken. A replace that cannot be made,
// or no room for the new configuration, ends the run with the report, before anything
// is hatched.
void PrepareForHatching(RunState& run);
// At the end of the pass, before the replace: whether the configuration is no longer the
// file the run opened, or has been written since (or is gone).
bool ConfigurationChangedMeanwhile(RunState& run);
// Then the new text is kept as orvane.rej instead, with an error line, and the
// configuration stays as the other writer left it.
void KeepNewConfigurationApart(RunState& run);
