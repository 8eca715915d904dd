// The directory search of the layer, at the standard information level.
//
// Attributes: this machine keeps no hidden, system or archive bits, so the layer gives
// them as a program here would read them: a directory has FILE_DIRECTORY, a regular
// file FILE_ARCHIVED, anything else (a device, a pipe) FILE_SYSTEM, a name that begins
// with a dot FILE_HIDDEN, and a file its owner may not write FILE_READONLY. The search
// leaves out an entry whose hidden, system or directory bit flAttribute does not allow;
// the read-only and archive bits never leave one out, as on every OS/2 file system.
// Like OS/2, a listing of a directory other than the root holds "." and "..".

#include <dirent.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <string>

#include "platform/os2/doscalls.h"
#include "tests/os2/layer_entries.h"
#include "tests/os2/layer_names.h"

namespace {

constexpr ULONG kMayHaveBits = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
constexpr ULONG kExcludingBits = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr ULONG kVolumeLabel = 0x0008;

struct Search {
    std::string directory;  // this machine's path of the directory searched
    std::string pattern;    // the last part of the pattern, wildcards and all
    ULONG attributes = 0;
    DIR* listing = nullptr;  // null for a name without wildcards, which matches once
    std::string single;      // that name as the directory spells it; empty once given
    std::string pending;     // an entry that did not fit into the caller's buffer
};

std::map<HDIR, Search>& Searches() {
    static std::map<HDIR, Search> searches;
    return searches;
}

HDIR NewHandle() {
    static HDIR next = 2;
    while (Searches().count(next) != 0 || next == HDIR_CREATE || next == HDIR_SYSTEM) ++next;
    return next++;
}

void EndSearch(HDIR hdir) {
    auto found = Searches().find(hdir);
    if (found == Searches().end()) return;
    if (found->second.listing != nullptr) closedir(found->second.listing);
    Searches().erase(found);
}

bool Allowed(ULONG entry, ULONG flAttribute) {
    ULONG mustHave = (flAttribute >> 8) & kMayHaveBits;
    return (entry & kExcludingBits & ~flAttribute) == 0 && (entry & mustHave) == mustHave;
}

std::string PathIn(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// The entry for `name`, when it exists and the attributes allow it.
bool Describe(const Search& search, const std::string& name, FILEFINDBUF3& entry) {
    std::string path = PathIn(search.directory, name);
    struct stat info;
    // A link that leads nowhere is listed as what it is.
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) return false;
    ULONG attributes = AttributesOf(name, info);
    if (!Allowed(attributes, search.attributes)) return false;
    memset(&entry, 0, sizeof entry);
    FillStandard(info, attributes, entry);
    entry.cchName = static_cast<UCHAR>(name.size());
    memcpy(entry.achName, name.c_str(), name.size() + 1);
    return true;
}

// The next name of the search that matches, or empty at its end.
std::string NextName(Search& search) {
    if (!search.pending.empty()) return std::move(search.pending);
    if (search.listing == nullptr) return std::move(search.single);
    while (struct dirent* listed = readdir(search.listing)) {
        std::string name = listed->d_name;
        bool dots = name == "." || name == "..";
        if (dots && search.directory == "/") continue;
        if (NameMatches(search.pattern, name)) return name;
    }
    return std::string();
}

ULONG RecordSize(const FILEFINDBUF3& entry) {
    ULONG size = static_cast<ULONG>(offsetof(FILEFINDBUF3, achName)) + entry.cchName + 1;
    return (size + 3) & ~3u;  // records lie on doubleword boundaries
}

// Fills the buffer with up to *pcFileNames entries.
APIRET Fill(Search& search, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames) {
    ULONG wanted = *pcFileNames;
    ULONG given = 0;
    ULONG used = 0;
    FILEFINDBUF3* previous = nullptr;
    ULONG previousSize = 0;
    while (given < wanted) {
        std::string name = NextName(search);
        if (name.empty()) break;
        FILEFINDBUF3 entry;
        if (!Describe(search, name, entry)) continue;
        ULONG size = RecordSize(entry);
        if (used + size > cbBuf) {
            search.pending = name;
            if (given == 0) return ERROR_BUFFER_OVERFLOW;
            break;
        }
        auto* at = reinterpret_cast<FILEFINDBUF3*>(static_cast<char*>(pfindbuf) + used);
        memcpy(at, &entry, size < sizeof entry ? size : sizeof entry);
        at->oNextEntryOffset = 0;
        if (previous != nullptr) previous->oNextEntryOffset = previousSize;
        previous = at;
        previousSize = size;
        used += size;
        ++given;
    }
    *pcFileNames = given;
    return given == 0 ? ERROR_NO_MORE_FILES : NO_ERROR;
}

APIRET Start(PCSZ pszFileSpec, ULONG flAttribute, Search& search) {
    std::string directory, pattern;
    SplitLastPart(pszFileSpec, directory, pattern);
    HostName found;
    APIRET rc = FindHostName(directory.empty() ? "." : directory.c_str(), found);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    if (!found.exists || stat(found.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
    search.directory = found.path;
    search.pattern = pattern;
    search.attributes = flAttribute;
    if (pattern.find_first_of("*?") != std::string::npos) {
        search.listing = opendir(found.path.c_str());
        return search.listing != nullptr ? NO_ERROR : ERROR_ACCESS_DENIED;
    }
    // One name is looked up, not listed for.
    HostName named;
    if (!pattern.empty() && FindHostName(pszFileSpec, named) == NO_ERROR && named.exists) {
        std::string ignored;
        SplitLastPart(named.path, ignored, search.single);
    }
    return NO_ERROR;
}

}  // namespace

// The file system's dates run from 1980 to 2107; a time outside goes to the nearer end.
void DateAndTimeOf(time_t when, FDATE& date, FTIME& time) {
    struct tm local;
    localtime_r(&when, &local);
    int year = local.tm_year + 1900;
    bool early = year < 1980;
    bool late = year > 2107;
    date.year = static_cast<USHORT>(early ? 0 : late ? 127 : year - 1980);
    date.month = static_cast<USHORT>(early ? 1 : late ? 12 : local.tm_mon + 1);
    date.day = static_cast<USHORT>(early ? 1 : late ? 31 : local.tm_mday);
    time.hours = static_cast<USHORT>(early ? 0 : late ? 23 : local.tm_hour);
    time.minutes = static_cast<USHORT>(early ? 0 : late ? 59 : local.tm_min);
    time.twosecs = static_cast<USHORT>(early ? 0 : late ? 29 : (local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
}

ULONG AttributesOf(const std::string& name, const struct stat& info) {
    ULONG attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_DIRECTORY;
    if (S_ISREG(info.st_mode)) attributes |= FILE_ARCHIVED;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) attributes |= FILE_SYSTEM;
    if (name[0] == '.' && name != "." && name != "..") attributes |= FILE_HIDDEN;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_READONLY;
    return attributes;
}

extern "C" APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                                        ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel) {
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (pszFileSpec == nullptr || phdir == nullptr || pfindbuf == nullptr || pcFileNames == nullptr ||
        *pcFileNames == 0 || (flAttribute & kVolumeLabel) != 0 || (flAttribute & ~(kMayHaveBits * 0x101)) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (*phdir != HDIR_CREATE && *phdir != HDIR_SYSTEM && Searches().count(*phdir) == 0) return ERROR_INVALID_HANDLE;
    HDIR hdir = *phdir == HDIR_CREATE ? NewHandle() : *phdir;
    EndSearch(hdir);  // a handle given again starts over
    Search search;
    APIRET rc = Start(pszFileSpec, flAttribute, search);
    if (rc == NO_ERROR) rc = Fill(search, pfindbuf, cbBuf, pcFileNames);
    if (rc != NO_ERROR) {
        if (search.listing != nullptr) closedir(search.listing);
        *pcFileNames = 0;
        return rc;
    }
    Searches()[hdir] = std::move(search);
    *phdir = hdir;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
    auto found = Searches().find(hDir);
    if (found == Searches().end()) return ERROR_INVALID_HANDLE;
    if (pfindbuf == nullptr || pcFilenames == nullptr || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
    return Fill(found->second, pfindbuf, cbfindbuf, pcFilenames);
}

extern "C" APIRET APIENTRY DosFindClose(HDIR hDir) {
    if (Searches().count(hDir) == 0) return ERROR_INVALID_HANDLE;
    EndSearch(hDir);
    return NO_ERROR;
}
