#include "platform/win32/win32_common.h"

#include "platform/date_time.h"
#include "platform/error_codes.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32 {

int32_t ErrorFrom(uint32_t systemError) {
    switch (systemError) {
        case ERROR_SUCCESS: return kNoError;
        case ERROR_FILE_NOT_FOUND: return kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:  // a name no file can have: 3, reported as "Invalid filename"
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return kPathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES: return kTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:  // another process holds the file without sharing it
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return kAccessDenied;
        case ERROR_BAD_FORMAT:
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH: return kInvalidFormat;
        case ERROR_NOT_SAME_DEVICE: return kNotSameDevice;
        case ERROR_NO_MORE_FILES: return kNoMoreEntries;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return kWriteFault;
        default: return static_cast<int32_t>(systemError);
    }
}

int32_t LastError() { return ErrorFrom(GetLastError()); }

bool AnsiName(const char* oemName, char* ansi) {
    int length = 0;
    while (length < kTextCapacity && oemName[length] != 0) ++length;
    char oem[kTextCapacity + 1];
    for (int i = 0; i < length; ++i) oem[i] = oemName[i];
    oem[length] = 0;
    OemToCharA(oem, ansi);
    char back[kTextCapacity + 1];
    CharToOemA(ansi, back);
    for (int i = 0; i <= length; ++i) {
        if (back[i] != oem[i]) return false;
    }
    return true;
}

// Where both code pages have a byte a character the round trip keeps every place, and
// only the characters that changed are marked; anything else marks the whole name.
void OemName(const char* ansi, char* oem) {
    CharToOemA(ansi, oem);
    char back[MAX_PATH];
    int length = 0;
    for (; oem[length] != 0 && length < MAX_PATH - 1; ++length) back[length] = oem[length];
    back[length] = 0;
    OemToCharA(back, back);
    bool placesKept = lstrlenA(ansi) == length;
    for (int i = 0; i < length; ++i) {
        if (!placesKept || back[i] != ansi[i]) oem[i] = '?';
    }
}

uint32_t PackedLocalTime(uint32_t lowDateTime, uint32_t highDateTime) {
    FILETIME utc = {lowDateTime, highDateTime};
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    WORD date = 0;
    WORD time = 0;
    if (FileTimeToDosDateTime(&local, &date, &time)) return (static_cast<uint32_t>(date) << 16) | time;
    SYSTEMTIME parts;
    bool early = FileTimeToSystemTime(&local, &parts) && parts.wYear < 1980;
    return early ? PackDateTime({1980, 1, 1, 0, 0, 0}) : PackDateTime({2107, 12, 31, 23, 59, 58});
}

}  // namespace win32
