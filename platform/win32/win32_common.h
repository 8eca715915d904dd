// What the Windows binding's files share: the translation of Windows error numbers into
// the shared ones, names turned into the ANSI code page, the packed form of a file time,
// and the system handle behind a FileHandle. Free of windows.h, like the binding header.
#pragma once

#include <stdint.h>

#include "platform/error_codes.h"
#include "platform/system_binding.h"
#include "platform/text.h"

namespace win32 {

// A Windows error number (GetLastError) as a shared one of error_codes.h.
int32_t ErrorFrom(uint32_t systemError);
// The shared number of the calling thread's last Windows error.
int32_t LastError();

// The logic's names are OEM text; the file calls that take them want ANSI text. False
// for a name that does not come back from ANSI as it was (an OEM character that the ANSI
// code page lacks, which OemToCharA turns into a near one): it would lead to another
// file, so no call is made with it (kNameNotTaken). `ansi` must hold kTextCapacity + 1
// bytes; a longer name is cut, as a text would be.
bool AnsiName(const char* oemName, char* ansi);
// What every call refuses a name with that AnsiName cannot turn: ERROR_INVALID_NAME's
// meaning, "Invalid filename".
constexpr int32_t kNameNotTaken = kPathNotFound;
// A name the system gives (a listed entry, an argument) as OEM text, with "?" in place
// of each character that does not come back to ANSI as it was: the name of no file,
// which the logic never takes for another file's. `oem` holds as many bytes as `ansi`.
void OemName(const char* ansi, char* oem);

// A file time (UTC, 100 ns since 1601) as the packed local date and time; times outside
// the packed form's years go to its nearest end.
uint32_t PackedLocalTime(uint32_t lowDateTime, uint32_t highDateTime);

inline void* SystemHandle(FileHandle handle) { return reinterpret_cast<void*>(handle); }
inline FileHandle AsFileHandle(void* handle) { return reinterpret_cast<FileHandle>(handle); }

}  // namespace win32
