// The error numbers every binding reports in, whatever its system calls them, so that
// log messages and exit codes mean the same on every system. A system error without
// one of these meanings keeps the system's own number.
#pragma once

#include <stdint.h>

enum : int32_t {
    kNoError = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidFormat = 11,    // not a program the system can start
    kNotSameDevice = 17,
    kNoMoreEntries = 18,
    kRunInProgress = 32,    // the run lock is held by another process
    kWriteFault = 101,      // fewer bytes written than asked: disk full
    kFileNotBound = 102,
    kFileNotOpen = 103,
    kNotOpenForReading = 104,
    kNotOpenForWriting = 105,
};

// How a run ends, as a scheduler sees it: the same codes on every system.
enum : int {
    kExitDone = 0,
    kExitNothingDone = 1,        // the configuration could not be opened; a checked failure
    kExitDoneWithErrors = 10,    // the run ended, but something asked of it did not happen
    kExitUsage = 64,             // an argument the run does not take
    kExitNoLock = 73,            // no run lock can be had: nothing was done
    kExitRunInProgress = 75,     // another run holds the lock: try again later
};
