// The POSIX binding's directory search: a directory listing filtered by a DOS-style pattern.

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "platform/error_codes.h"
#include "platform/system_binding.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"
#include "platform/common/wildcard.h"

namespace posix {

namespace {

struct SearchState {
    DIR* directory = nullptr;
    std::string path;  // directory part of the pattern, "." when it has none
    std::string namePattern;
};

SearchState* StateOf(const SearchHandle& search) { return reinterpret_cast<SearchState*>(search.value); }

uint8_t AttributesOf(const char* name, const struct stat& info) {
    uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= kAttrDirectory;
    if (S_ISREG(info.st_mode)) attributes |= kAttrArchive;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) attributes |= kAttrSystem;
    if (name[0] == '.') attributes |= kAttrHidden;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    return attributes;
}

// A name without wildcards can match only itself: look it up instead of listing the
// whole directory, which a presence check in a large directory would do per file.
int32_t FindNamed(const std::string& path, const std::string& name, RawEntry& entry) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT && !IsDirectory(DirectoryOf(path)) ? kPathNotFound : kNoMoreEntries;
    }
    entry.Name = name.c_str();
    entry.Size = static_cast<uint64_t>(info.st_size);
    entry.PackedTime = PackedLocalTime(info.st_mtime);
    entry.Attributes = AttributesOf(name.c_str(), info);
    return kNoError;
}

// The attribute bits the mask rule needs, from the type the listing itself gives, so
// that a scan of a large directory costs no stat call per entry. A link or an unknown
// type still needs one.
bool KindFromListing(const struct dirent* listed, RawEntry& entry) {
    uint8_t attributes = 0;
    if (listed->d_type == DT_DIR) attributes = kAttrDirectory;
    else if (listed->d_type == DT_REG) attributes = kAttrArchive;
    else if (listed->d_type == DT_LNK || listed->d_type == DT_UNKNOWN) return false;
    else attributes = kAttrSystem;
    if (listed->d_name[0] == '.') attributes |= kAttrHidden;
    entry.Name = listed->d_name;
    entry.Size = 0;
    entry.PackedTime = 0;
    entry.Attributes = attributes;
    return true;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("*?") == std::string::npos;
}

}  // namespace

int32_t PosixBinding::FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) {
    std::string full = pattern;
    size_t slash = full.rfind('/');
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (IsPlainName(name)) return FindNamed(full, name, entry);
    auto* state = new SearchState;
    state->path = DirectoryOf(full);
    state->namePattern = name;
    state->directory = opendir(state->path.c_str());
    if (state->directory == nullptr) {
        int error = errno;
        delete state;
        return error == ENOENT ? kPathNotFound : ErrorFrom(error);
    }
    search.value = reinterpret_cast<intptr_t>(state);
    search.open = true;
    int32_t result = FindNext(search, entry);
    if (result != kNoError) FindClose(search);
    return result;
}

int32_t PosixBinding::FindNext(SearchHandle& search, RawEntry& entry) {
    SearchState* state = StateOf(search);
    if (!search.open || state == nullptr) return kNoMoreEntries;
    for (;;) {
        errno = 0;
        struct dirent* listed = readdir(state->directory);
        if (listed == nullptr) return errno == 0 ? kNoMoreEntries : ErrorFrom(errno);
        const char* name = listed->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (!WildcardMatches(state->namePattern.c_str(), name)) continue;
        if (search.namesOnly && KindFromListing(listed, entry)) return kNoError;
        std::string path = state->path + "/" + name;
        struct stat info;
        // A link that leads nowhere is listed as what it is.
        if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) continue;
        entry.Name = name;
        entry.Size = static_cast<uint64_t>(info.st_size);
        entry.PackedTime = PackedLocalTime(info.st_mtime);
        entry.Attributes = AttributesOf(name, info);
        return kNoError;
    }
}

void PosixBinding::FindClose(SearchHandle& search) {
    SearchState* state = StateOf(search);
    if (state != nullptr) {
        if (state->directory != nullptr) closedir(state->directory);
        delete state;
    }
    search.value = 0;
    search.open = false;
}

}  // namespace posix
