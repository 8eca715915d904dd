// The OS/2 binding's directory search: DosFindFirst and DosFindNext, one entry per call
// at the standard information level.

#include "platform/error_codes.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/os2_binding.h"
#include "platform/os2/os2_common.h"

namespace os2 {

namespace {

// Every attribute a search may name: the logic's widest mask without the volume-label
// bit, which DosFindFirst does not take. The shared layer applies the logic's own mask.
constexpr ULONG kWidestMask = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

HDIR Directory(const SearchHandle& search) { return static_cast<HDIR>(search.value); }

// OS/2 lists a directory's own entries "." and "..", which are no entries of it.
bool IsDotEntry(const FILEFINDBUF3& found) {
    return found.achName[0] == '.' && (found.cchName == 1 || (found.cchName == 2 && found.achName[1] == '.'));
}

void Describe(const FILEFINDBUF3& found, RawEntry& entry) {
    Assign(entry.Name, found.achName, found.cchName);
    entry.Size = found.cbFile;
    entry.PackedTime = PackedTimeOf(found.fdateLastWrite, found.ftimeLastWrite);
    entry.Attributes = static_cast<uint8_t>(found.attrFile & kWidestMask);
}

APIRET NextOf(HDIR directory, FILEFINDBUF3& found) {
    ULONG count = 1;
    return DosFindNext(directory, &found, sizeof found, &count);
}

}  // namespace

int32_t Os2Binding::FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) {
    HDIR directory = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG count = 1;
    APIRET rc = DosFindFirst(pattern, &directory, kWidestMask, &found, sizeof found, &count, FIL_STANDARD);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    search.value = static_cast<intptr_t>(directory);
    search.open = true;
    while (rc == NO_ERROR && IsDotEntry(found)) rc = NextOf(directory, found);
    if (rc != NO_ERROR) {
        FindClose(search);
        return ErrorFrom(rc);
    }
    Describe(found, entry);
    return kNoError;
}

int32_t Os2Binding::FindNext(SearchHandle& search, RawEntry& entry) {
    if (!search.open) return kNoMoreEntries;
    FILEFINDBUF3 found;
    APIRET rc = NextOf(Directory(search), found);
    while (rc == NO_ERROR && IsDotEntry(found)) rc = NextOf(Directory(search), found);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    Describe(found, entry);
    return kNoError;
}

void Os2Binding::FindClose(SearchHandle& search) {
    if (search.open) DosFindClose(Directory(search));
    search.value = 0;
    search.open = false;
}

}  // namespace os2
