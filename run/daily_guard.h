// The daily run guard: an empty work flag whose last-write date is the day of the last
// full run keeps a second full run on the same day from hatching the same areas again.
#pragma once

#include "platform/services/platform_services.h"

bool MayRunToday(PlatformServices& platform);
void RewriteWorkFlag(PlatformServices& platform);
