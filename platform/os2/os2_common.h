// What the OS/2 binding's files share: the translation of OS/2 return codes into the
// shared error numbers, the packed form of a file's date and time, and the process's
// environment.
#pragma once

#include <stdint.h>

#include "platform/os2/doscalls.h"

namespace os2 {

int32_t ErrorFrom(APIRET rc);
// The DOS file date in the high half, the time in the low half.
uint32_t PackedTimeOf(FDATE date, FTIME time);
// The value of the environment variable `name`, or null when it is not set.
const char* EnvironmentValue(const char* name);
// OS/2 names are the same name in any letter case.
bool SameNameIgnoringCase(const char* a, const char* b);

}  // namespace os2
