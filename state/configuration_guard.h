// What keeps the configuration whole around the hatches, which nothing can undo: the
// replace proved possible and room taken for the new configuration before the first
// hatch program starts, the run's own files checked after each one, and a configuration
// that someone else changed during the run left as they left it.
#pragma once

#include <stdint.h>

#include "state/run_state.h"

// Right after the configuration was opened: what it is, to be compared at the end.
void TakeConfigurationStamp(RunState& run);
// Before every hatch program of a full run: the lines kept so far are written, and at
// the first call the replace is proved and room taken. A replace that cannot be made,
// or no room for the new configuration, ends the run with the report, before anything
// is hatched.
void PrepareForHatching(RunState& run);
// After every hatch program that ran: a hatch program that tidies the node may have
// erased or replaced the work file, the copy held beside the configuration or a lock.
// Each such file is logged, and no further hatch program starts in this run. A work
// file gone is written out again where the system lets it; elsewhere the run ends as
// after a checked failure, the configuration as it was.
void CheckOwnFilesAfterHatch(RunState& run);
// At the end of the pass, before the replace: whether the configuration is no longer the
// file the run opened, or has been written since, or cannot be looked at now (then
// `lookFailed` holds the status the look gave; else 0).
bool ConfigurationChangedMeanwhile(RunState& run, int32_t& lookFailed);
// Then the new text is kept as orvane.rej instead, with an error line, and the
// configuration stays as the other writer left it. Where orvane.rej cannot be made, the
// new text stays in the work file, which the next run makes anew.
void KeepNewConfigurationApart(RunState& run, int32_t lookFailed);
