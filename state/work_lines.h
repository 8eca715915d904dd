// Where each line of the configuration goes once the pass has decided its fate. A full
// run writes the kept and added lines to the work file; a preview writes nothing and,
// on its listing walk, shows the lines that would change.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// Each tells whether the work file then still holds the configuration's bytes as they
// were read (RunState::WorkFileDiffers), so that no read of the two tells it after.
void KeepLine(RunState& run, const Text& line);  // copied as it was read, whole

// Whether the line just read from the configuration went on past the 255 bytes the
// logic sees; asked before KeepLine, which takes the rest. Acted on by its first 255
// bytes, such a line could name another file or undo its own -STAY: it is kept whole
// and not acted on, and LogLongLine says so.
bool LineIsLong(const RunState& run);
void LogLongLine(RunState& run);
void DropLine(RunState& run, const Text& line);  // left out of the new configuration
void AddLine(RunState& run, const Text& line);   // new in the configuration: a Skip line
