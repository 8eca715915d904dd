// The options of a FILE or DIRECTORY line: -DESC, -OPTION, -DELETE and -STAY.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

// What a FILE or DIRECTORY line asks for besides the name it starts with. Read afresh
// for every line, so nothing carries over from the line before.
struct LineOptions {
    bool DeleteAfter = false;
    bool StayInConfig = false;
    Text Description;
    Text ExtraOptions;
};

// Reads the options of a FILE or DIRECTORY line rest into `options` and gives the name
// the line starts with, in the system's case (PutInSystemCase). A rest of one word has
// no options and is that name.
Text ParseLineOptions(RunState& run, const Text& text, LineOptions& options);
// Upper-cased where the system's names are; as written where they are case-sensitive.
void PutInSystemCase(RunState& run, Text& text);
