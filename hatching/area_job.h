// The working state of the AREA section in hand; it starts fresh at every AREA line.
#pragma once

#include <stdint.h>

#include "hatching/line_options.h"
#include "platform/text.h"

struct AreaJob {
    Text CurrentLine;  // first the rest of the AREA line, then each line of the section
    Text AreaTag;
    int32_t MaxFiles = 0;  // 0: no limit
    int32_t MaxBytes = 0;  // 0: no limit
    int32_t FilesHatched = 0;
    int64_t BytesHatched = 0;
    bool AreaDue = true;          // whether its lines are acted on today
    int64_t CurrentFileSize = 0;  // size the presence check found last
    LineOptions Options;  // of the FILE or DIRECTORY line being handled
};
