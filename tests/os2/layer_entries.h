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

// The fields a search's entry and a file's standard information share: dates and times,
// sizes (32 bits at the standard level; a directory has none) and attributes.
template <typename Standard>
void FillStandard(const struct stat& info, ULONG attributes, Standard& record) {
    DateAndTimeOf(info.st_ctime, record.fdateCreation, record.ftimeCreation);
    DateAndTimeOf(info.st_atime, record.fdateLastAccess, record.ftimeLastAccess);
    DateAndTimeOf(info.st_mtime, record.fdateLastWrite, record.ftimeLastWrite);
    uint64_t size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
    record.cbFile = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
    record.cbFileAlloc = record.cbFile;
    record.attrFile = attributes;
}
