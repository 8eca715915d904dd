// The Windows binding's directory search: FindFirstFileA and FindNextFileA, which list
// every entry; the shared layer applies the mask rule.

#include "platform/error_codes.h"
#include "platform/win32/win32_binding.h"
#include "platform/win32/win32_common.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32 {

namespace {

constexpr DWORD kListedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
    FILE_ATTRIBUTE_ARCHIVE;

bool IsDotEntry(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// The name is turned from the ANSI into the OEM code page, as the logic's texts are;
// a character the OEM code page has no twin for comes as "?" (OemName).
void Describe(const WIN32_FIND_DATAA& found, RawEntry& entry) {
    char oem[MAX_PATH];
    OemName(found.cFileName, oem);
    entry.Name = oem;
    entry.Size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry.PackedTime = PackedLocalTime(found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime);
    entry.Attributes = static_cast<uint8_t>(found.dwFileAttributes & kListedAttributes);
    // A device (CON, NUL) is listed without any write time: it carries the system bit,
    // as POSIX lists its devices, so that the logic never takes it for a file.
    bool noTime = found.ftLastWriteTime.dwLowDateTime == 0 && found.ftLastWriteTime.dwHighDateTime == 0;
    if (noTime) entry.Attributes |= kAttrSystem;
}

HANDLE Handle(const SearchHandle& search) { return reinterpret_cast<HANDLE>(search.value); }

}  // namespace

// The pattern goes to the system in the ANSI code page, as every name does.
// The search handle is the whole state of a search: no memory of ours is held.
int32_t Win32Binding::FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) {
    WIN32_FIND_DATAA found;
    char ansi[kTextCapacity + 1];
    if (!AnsiName(pattern, ansi)) return kNameNotTaken;
    HANDLE handle = FindFirstFileA(ansi, &found);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    search.value = reinterpret_cast<intptr_t>(handle);
    search.open = true;
    if (!IsDotEntry(found.cFileName)) {
        Describe(found, entry);
        return kNoError;
    }
    int32_t result = FindNext(search, entry);
    if (result != kNoError) FindClose(search);
    return result;
}

int32_t Win32Binding::FindNext(SearchHandle& search, RawEntry& entry) {
    if (!search.open) return kNoMoreEntries;
    WIN32_FIND_DATAA found;
    do {
        if (!FindNextFileA(Handle(search), &found)) return LastError();
    } while (IsDotEntry(found.cFileName));
    Describe(found, entry);
    return kNoError;
}

void Win32Binding::FindClose(SearchHandle& search) {
    if (search.open) ::FindClose(Handle(search));
    search.value = 0;
    search.open = false;
}

}  // namespace win32
