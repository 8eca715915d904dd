// What the POSIX binding's files share: the translation of errno into the shared error
// numbers, the packed form of a file's local time, and the console's code page.
#pragma once

#include <time.h>

#include <string>

#include "platform/date_time.h"

namespace posix {

std::string DirectoryOf(const std::string& path);
bool IsDirectory(const std::string& path);
// `path` tells "file not found" from "path not found", which errno does not.
int32_t ErrorFrom(int error, const char* path = nullptr);
DateTimeParts PartsOf(const struct tm& local);
uint32_t PackedLocalTime(time_t when);

// Before the run. Standard input, output and error that were closed are opened on
// /dev/null, so that no file of the run takes their numbers (the log would share the
// console). A console that has gone away (a closed pipe), and a file grown past the
// size limit of the process, become a failed write instead of the end of the run; the
// hatch program gets the signals' defaults back.
void OpenClosedStandardStreams();
void IgnoreWriteSignals();
// Before the run too: SIGTERM, SIGHUP and SIGINT are noted as a stop request
// (PosixBinding::StopRequested) instead of ending the process at once.
void NoteStopRequests();
// Whether fd is a terminal whose locale (LC_ALL, LC_CTYPE, LANG) speaks UTF-8.
bool IsUtf8Terminal(int fd);
// Puts the UTF-8 form of one CP866 byte at out (room for 3 bytes); gives its length.
int Cp866ToUtf8(uint8_t byte, char* out);

}  // namespace posix
