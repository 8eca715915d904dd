// What lives for the whole run: the platform, the run log, the settings, the two files
// of the rewrite pass and the few program-wide values of the area work.
#pragma once

#include <stdint.h>

#include "config/settings.h"
#include "platform/services/platform_services.h"
#include "platform/text.h"
#include "state/run_log.h"

// A full run hatches and rewrites; a preview walks the same way, starts nothing and
// writes no file: first showing what it would do, then listing the lines that would change.
enum class RunMode : uint8_t { Full, Preview, PreviewListing };

// What the work file holds of a full run's pass. Pending: nothing yet, the lines kept so
// far being the configuration's first bytes as they are; Copied: the lines written, the
// same bytes as the configuration's so far; Changed: a line left out or added, or one
// whose line end was not CR LF.
enum class WorkFileState : uint8_t { Pending, Copied, Changed };

struct RunState {
    explicit RunState(PlatformServices& services) : platform(services) {}

    PlatformServices& platform;
    RunLog Log;
    Settings Config;
    TextFile ConfigFile;
    TextFile WorkFile;
    TextFile SkipFile;  // the configuration once more, as the skip lookup reads it

    RunMode Mode = RunMode::Full;
    int32_t AreaOrdinal = 0;  // number of the section in hand, from 1 in file order
    FileStamp ConfigStamp;    // the configuration as it was opened
    bool ReadyForHatching = false;  // the replace proved and its room taken
    // How far the work file follows the configuration (work_lines.h), and while Pending
    // how many of the configuration's first bytes the lines kept so far are.
    WorkFileState Work = WorkFileState::Copied;
    uint64_t WorkPending = 0;
    // No further hatch program starts in this run: every line not yet acted on goes into
    // the work file as it is, and the work flag is not written, so that a later run today
    // goes on where this one stopped. Whoever stops the hatching says why in the log.
    bool HatchingStopped = false;
};
