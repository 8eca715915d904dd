// The program's entry once a system has set up its binding: one whole run.
#pragma once

#include "platform/services/platform_services.h"
#include "run/command_line.h"

[[noreturn]] void RunOrvane(PlatformServices& platform, const Deliverable& program);

// Opens the bound file for reading; true when it opened. Leaves the I/O status at 0.
bool TryOpenForReading(PlatformServices& platform, TextFile& file);
