// The program's entry once a system has set up its binding: one whole run.
#pragma once

#include "platform/platform_services.h"

[[noreturn]] void RunOrvane(PlatformServices& platform);
