// How the layer describes a file of this machine in OS/2's terms: its date and time as
// the file system keeps them, and its attributes (see layer_search.cc).
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/os2/doscalls.h"

void DateAndTimeOf(time_t when, FDATE& date, FTIME& time);
// `name` is the entry's last part: a name that begins with a dot is hidden.
ULONG AttributesOf(const std::string& name, const struct stat& info);
