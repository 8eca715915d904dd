// The working state of the AREA section in hand; it starts fresh at every AREA line.
#pragma once

#include <stdint.h>

#include "hatching/line_options.h"
#include "hatching/skip_list.h"
#include "platform/text.h"

// The numbers come before the texts, within a one-byte offset of the start for a 16-bit
// program.
struct AreaJob {
    int32_t MaxFiles = 0;  // 0: no limit
    int32_t MaxBytes = 0;  // 0: no limit
    int32_t FilesHatched = 0;
    int64_t BytesHatched = 0;
    bool AreaDue = true;          // whether its lines are acted on today
    int64_t CurrentFileSize = 0;  // size the presence check found last
    SectionNames SkipNames;  // of the SKIP lines read so far, in a due section
    Text CurrentLine;  // first the rest of the AREA line, then each line of the section
    Text AreaTag;
    LineOptions Options;  // of the FILE or DIRECTORY line being handled
};
