// The options of a FILE or DIRECTORY line: -DESC, -OPTION, -DELETE and -STAY.
#pragma once

#include "hatching/area_job.h"
#include "platform/text.h"
#include "run/run_state.h"

// Sets the four options of the job from a line rest of more than one word and gives its
// first word, the file or directory the line names.
Text ParseLineOptions(RunState& run, AreaJob& job, const Text& text);
// The options of a FILE or DIRECTORY line rest, whatever its word count: a line of one
// word has none and gives that word as written, else ParseLineOptions decides.
Text TakeLineOptions(RunState& run, AreaJob& job, const Text& text);
// Upper-cased where the system's names are; as written where they are case-sensitive.
Text SystemCase(RunState& run, const Text& text);
