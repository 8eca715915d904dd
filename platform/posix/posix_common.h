// What the POSIX binding's files share: the translation of errno into the shared error
// numbers, and the packed form of a file's local time.
#pragma once

#include <time.h>

#include <string>

#include "platform/date_time.h"

std::string DirectoryOf(const std::string& path);
bool IsDirectory(const std::string& path);
// `path` tells "file not found" from "path not found", which errno does not.
int32_t ErrorFrom(int error, const char* path = nullptr);
DateTimeParts PartsOf(const struct tm& local);
uint32_t PackedLocalTime(time_t when);

// Before the run. Standard input, output and error that were closed are opened on
// /dev/null, so that no file of the run takes their numbers (the log would share the
// console). A console that has gone away (a closed pipe) becomes a failed write instead
// of the end of the run; the hatch program gets the signal's default back.
void OpenClosedStandardStreams();
void IgnoreBrokenPipes();
