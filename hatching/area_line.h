// The AREA line taken apart: tag, the two limits and what is left for the schedule.
// The area processor and the skip list lookup both read sections through it, so that
// they agree on where every section begins and ends.
#pragma once

#include <stdint.h>

#include "platform/text.h"

struct AreaLine {
    Text Tag;
    int32_t MaxFiles = 0;
    int32_t MaxBytes = 0;
    Text Rest;  // the schedule text, if any
};

// areaText is the upper-cased rest of the AREA line.
AreaLine ReadAreaLine(const Text& areaText);
// A section whose AREA line leaves exactly END holds no lines of its own.
bool SectionEndsAtAreaLine(const AreaLine& line);
