// The plainest skip lookup: the configuration read for one name, from its first line to
// the SKIP line that names it or the end of the section. The skip index must answer as
// it does for every name; it costs one read of the configuration per entry.
#pragma once

#include "hatching/skip_section.h"
#include "state/run_state.h"

inline bool StreamingSkipListAllows(RunState& run, const Text& name) {
    TextFile config;
    bool skipped = false;
    if (OpenCurrentSection(run, config)) {
        Text line;
        while (!skipped && NextSkipLine(run.platform, config, line)) skipped = SkipLineNames(line, name);
    }
    run.platform.CloseFileChecked(config);
    return !skipped;
}
