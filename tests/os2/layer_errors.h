// The OS/2 return code for a failure of this machine's system call.
#pragma once

#include "platform/os2/doscalls.h"

// errno as OS/2 would report the same failure; ENOENT gives ERROR_FILE_NOT_FOUND, so a
// caller that knows a directory on the way is missing says ERROR_PATH_NOT_FOUND itself.
APIRET ReturnCodeFrom(int error);
