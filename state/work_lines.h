// Where each line of the configuration goes once the pass has decided its fate. A full
// run writes the kept and added lines to the work file; a preview writes nothing and,
// on its listing walk, shows the lines that would change.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// A full run's pass starts with the work file Pending (RunState::Work): a kept line that
// comes back byte for byte is not written, only counted, until the first line that
// changes, or the first hatch program, writes those lines at once (WriteKeptLines). A run
// that changes nothing writes no line, and knows it without comparing files.
void KeepLine(RunState& run, const Text& line);  // copied as it was read, whole
// Whether the line just read from `file` comes back byte for byte once kept: whole, and
// ended in CR LF.
bool ComesBackAsItIs(const TextFile& file);
// The pass stands after a line, and every line from there to `upTo` (0: none) is one it
// would keep as it comes back (ComesBackAsItIs) and act on in no way: while the work file
// holds nothing yet, they are passed over unread, and the pass goes on at `upTo`, which
// then is 0.
void PassOverKeptLines(RunState& run, uint32_t& upTo);

// Whether the line just read from the configuration went on past the 255 bytes the
// logic sees; asked before KeepLine, which takes the rest. Acted on by its first 255
// bytes, such a line could name another file or undo its own -STAY: it is kept whole
// and not acted on, and LogLongLine says so.
bool LineIsLong(const RunState& run);
void LogLongLine(RunState& run);
void DropLine(RunState& run, const Text& line);  // left out of the new configuration
void AddLine(RunState& run, const Text& line);   // new in the configuration: a Skip line
// The lines kept so far and not yet written go into the work file, copied from the
// configuration as they lie in it; from then on every line is written as it comes.
void WriteKeptLines(RunState& run);
