// The POSIX binding's directory search: a directory listing filtered by a DOS-style pattern.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
#ifdef SYS_getdents64
    // Where the kernel lists straight into a buffer, the entries are taken from it
    // without readdir's lock and errno around each of them: a scan of a large folder
    // asks for every entry. The folder is then `folder`, and `directory` stays null.
    int folder = -1;
    size_t held = 0;  // bytes the last listing gave
    size_t next = 0;  // where the next entry lies
    alignas(8) char listing[32 * 1024];
#endif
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
bool KindFromListing(const char* name, unsigned char type, RawEntry& entry) {
    uint8_t attributes = 0;
    if (type == DT_DIR) attributes = kAttrDirectory;
    else if (type == DT_REG) attributes = kAttrArchive;
    else if (type == DT_LNK || type == DT_UNKNOWN) return false;
    else attributes = kAttrSystem;
    if (name[0] == '.') attributes |= kAttrHidden;
    Assign(entry.Name, name);
    entry.Size = 0;
    entry.PackedTime = 0;
    entry.Attributes = attributes;
    return true;
}

// The listing: opened, each entry's name and type in turn, closed.
int OpenListing(SearchState& state) {
#ifdef SYS_getdents64
    state.folder = open(state.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return state.folder < 0 ? errno : 0;
#else
    state.directory = opendir(state.path.c_str());
    return state.directory == nullptr ? errno : 0;
#endif
}

// False at the end of the listing, with errno 0, or on a failure, with its errno.
bool NextListed(SearchState& state, const char*& name, unsigned char& type) {
#ifdef SYS_getdents64
    for (;;) {
        if (state.next >= state.held) {
            long got = syscall(SYS_getdents64, state.folder, state.listing, sizeof state.listing);
            if (got <= 0) {
                if (got == 0) errno = 0;
                return false;
            }
            state.held = static_cast<size_t>(got);
            state.next = 0;
        }
        const auto* listed = reinterpret_cast<const struct dirent64*>(state.listing + state.next);
        state.next += listed->d_reclen;
        if (listed->d_ino == 0) continue;  // an entry the file system left unused, as readdir passes over
        name = listed->d_name;
        type = listed->d_type;
        return true;
    }
#else
    errno = 0;
    const struct dirent* listed = readdir(state.directory);
    if (listed == nullptr) return false;
    name = listed->d_name;
    type = listed->d_type;
    return true;
#endif
}

void CloseListing(SearchState& state) {
    if (state.directory != nullptr) closedir(state.directory);
#ifdef SYS_getdents64
    if (state.folder >= 0) close(state.folder);
#endif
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
    int error = OpenListing(*state);
    if (error != 0) {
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
        const char* name = nullptr;
        unsigned char type = DT_UNKNOWN;
        if (!NextListed(*state, name, type)) return errno == 0 ? kNoMoreEntries : ErrorFrom(errno);
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (!WildcardMatches(state->namePattern.c_str(), name)) continue;
        if (search.namesOnly && KindFromListing(name, type, entry)) return kNoError;
        std::string path = state->path + "/" + name;
        struct stat info;
        // A link that leads nowhere is listed as what it is.
        if (stat(path.c_str(), &info) != 0 && lstat(path.c_str(), &info) != 0) continue;
        Assign(entry.Name, name);
        entry.Size = static_cast<uint64_t>(info.st_size);
        entry.PackedTime = PackedLocalTime(info.st_mtime);
        entry.Attributes = AttributesOf(name, info);
        return kNoError;
    }
}

void PosixBinding::FindClose(SearchHandle& search) {
    SearchState* state = StateOf(search);
    if (state != nullptr) {
        CloseListing(*state);
        delete state;
    }
    search.value = 0;
    search.open = false;
}

}  // namespace posix
