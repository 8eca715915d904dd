// The global settings of one run, taken from the configuration as the pass meets them.
#pragma once

#include "platform/text.h"

struct Settings {
    Text ConfigFileName = "orvane.cfg";
    Text PostProgram;        // hatch command line with its macros, as written
    Text AppendDescription;  // added to the command for a described file, as written
    bool DosErrorFlag = false;  // read and kept; nothing consults it
};
