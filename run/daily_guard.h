// The daily run guard: an empty work flag whose last-write date is the day of the last
// full run keeps a second full run on the same day from hatching the same areas again.
#pragma once

#include "platform/services/platform_services.h"
#include "state/run_log.h"

bool MayRunToday(PlatformServices& platform);
// A flag that cannot be made is told on the console and marks the run undone: the
// next run today would not be refused.
void RewriteWorkFlag(PlatformServices& platform, RunLog& log);
