// The SKIP lines of the section in hand, read from the configuration on disk, which
// holds it as it was when the run began: the pass writes the work file.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// Opens the configuration as `file` (bound here). One that cannot be opened ends the run,
// since taking every entry as allowed would hatch them all again.
void OpenConfigurationAgain(RunState& run, TextFile& file);
// That, and reads it up to the lines of the current section; false when it holds none.
bool OpenCurrentSection(RunState& run, TextFile& file);
// The next SKIP line of the section; false at its end line or the end of the file. A
// SKIP line longer than 255 bytes names nothing: its first 255 could name another entry.
bool NextSkipLine(PlatformServices& platform, TextFile& file, Text& line);
// Where the name of a SKIP line begins: RestOfLine of it, found in place.
int SkipNameAt(const Text& line);
// Whether the upper-cased name of the SKIP line equals the upper-cased name.
bool SkipLineNames(const Text& line, const Text& name);
