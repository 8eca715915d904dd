#include "platform/posix/posix_binding.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/failure_texts.h"
#include "platform/platform_services.h"  // the attribute bits
#include "platform/wildcard.h"

extern char** environ;

namespace {

struct SearchState {
    DIR* directory = nullptr;
    std::string path;  // directory part of the pattern, "." when it has none
    std::string namePattern;
};

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `path` tells "file not found" from "path not found", which errno does not.
int32_t ErrorFrom(int error, const char* path = nullptr) {
    switch (error) {
        case ENOENT:
            return path != nullptr && !IsDirectory(DirectoryOf(path)) ? kPathNotFound : kFileNotFound;
        case ENOTDIR: return kPathNotFound;
        case EMFILE:
        case ENFILE: return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return kAccessDenied;
        case EXDEV: return kNotSameDevice;
        case ENOSPC:
        case EDQUOT: return kWriteFault;
        default: return error;
    }
}

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

SearchState* StateOf(const SearchHandle& search) { return reinterpret_cast<SearchState*>(search.value); }

DateTimeParts PartsOf(const struct tm& local) {
    DateTimeParts parts;
    parts.Year = static_cast<uint16_t>(local.tm_year + 1900);
    parts.Month = static_cast<uint16_t>(local.tm_mon + 1);
    parts.Day = static_cast<uint16_t>(local.tm_mday);
    parts.Hour = static_cast<uint16_t>(local.tm_hour);
    parts.Minute = static_cast<uint16_t>(local.tm_min);
    parts.Second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // no leap second
    return parts;
}

uint32_t PackedLocalTime(time_t when) {
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return 0;
    // The packed form holds 1980 to 2107: times outside go to the nearest end.
    if (local.tm_year + 1900 < 1980) return PackDateTime({1980, 1, 1, 0, 0, 0});
    if (local.tm_year + 1900 > 2107) return PackDateTime({2107, 12, 31, 23, 59, 58});
    return PackDateTime(PartsOf(local));
}

uint8_t AttributesOf(const char* name, const struct stat& info) {
    uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= kAttrDirectory;
    if (S_ISREG(info.st_mode)) attributes |= kAttrArchive;
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) attributes |= kAttrSystem;
    if (name[0] == '.') attributes |= kAttrHidden;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
    return attributes;
}

bool IsSeparator(char byte) { return byte >= 0x01 && byte <= 0x20; }

// Bytes 01h-20h separate words; a double quote runs to the next one (or the end) and
// may hold blanks, its quotes dropped.
std::vector<std::string> SplitTail(const char* tail) {
    std::vector<std::string> words;
    const char* at = tail;
    for (;;) {
        while (IsSeparator(*at)) ++at;
        if (*at == 0) break;
        // A leading "" pair is skipped, so "" alone yields no argument: an empty one cannot be passed.
        if (at[0] == '"' && at[1] == '"') {
            at += 2;
            if (*at == 0 || IsSeparator(*at)) continue;
        }
        std::string word;
        while (*at != 0 && !IsSeparator(*at)) {
            if (*at != '"') {
                word += *at++;
                continue;
            }
            for (++at; *at != 0 && *at != '"'; ++at) word += *at;
            if (*at == '"') ++at;
        }
        words.push_back(word);
    }
    return words;
}

// Without RENAME_NOREPLACE, a hard link claims the new name only if it is free.
int32_t RenameWithoutReplacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return kNoError;
    if (errno == EEXIST) return kAccessDenied;
    if (errno != EINVAL && errno != ENOSYS) return ErrorFrom(errno, from);
#endif
    if (link(from, to) == 0) {
        if (unlink(from) == 0) return kNoError;
        int error = errno;
        unlink(to);
        return ErrorFrom(error, from);
    }
    if (errno == EEXIST) return kAccessDenied;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return ErrorFrom(errno, from);
    // File systems without hard links, and directories: check, then rename.
    struct stat info;
    if (lstat(to, &info) == 0) return kAccessDenied;
    return rename(from, to) == 0 ? kNoError : ErrorFrom(errno, from);
}

}  // namespace

PosixBinding::PosixBinding(int argc, char** argv) : argc_(argc), argv_(argv) {}

// ---- Files ----

// No close-on-exec: the hatch program inherits the open files.
int32_t PosixBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    int flags = O_RDONLY;
    if (mode == OpenMode::ReadWrite) flags = O_RDWR;
    if (mode == OpenMode::CreateEmpty) flags = O_WRONLY | O_CREAT | O_TRUNC;
    int fd = open(name, flags, 0666);
    if (fd < 0) return ErrorFrom(errno, name);
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return kAccessDenied;
    }
    handle = fd;
    return kNoError;
}

int32_t PosixBinding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    ssize_t n;
    do {
        n = read(Descriptor(handle), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return ErrorFrom(errno);
    got = static_cast<uint32_t>(n);
    return kNoError;
}

// A write that stops part way counts as done: the caller sees `written` and calls the
// shortfall a full disk.
int32_t PosixBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        ssize_t n = write(Descriptor(handle), bytes + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && written == 0) return ErrorFrom(errno);
        if (n <= 0) break;
        written += static_cast<uint32_t>(n);
    }
    return kNoError;
}

int32_t PosixBinding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    off_t result = lseek(Descriptor(handle), static_cast<off_t>(offset), from == SeekFrom::End ? SEEK_END : SEEK_SET);
    if (result < 0) return ErrorFrom(errno);
    position = result;
    return kNoError;
}

int32_t PosixBinding::TruncateAtPosition(FileHandle handle) {
    off_t position = lseek(Descriptor(handle), 0, SEEK_CUR);
    if (position < 0 || ftruncate(Descriptor(handle), position) != 0) return ErrorFrom(errno);
    return kNoError;
}

// Pipes and terminals have nothing to put on disk.
int32_t PosixBinding::SyncToDisk(FileHandle handle) {
    if (fsync(Descriptor(handle)) == 0 || errno == EINVAL || errno == EROFS) return kNoError;
    return ErrorFrom(errno);
}

// After an interrupted close the descriptor is gone all the same.
int32_t PosixBinding::CloseHandle(FileHandle handle) {
    if (close(Descriptor(handle)) == 0 || errno == EINTR) return kNoError;
    return ErrorFrom(errno);
}

int32_t PosixBinding::DeleteFile(const char* name) { return unlink(name) == 0 ? kNoError : ErrorFrom(errno, name); }

int32_t PosixBinding::RenameFile(const char* from, const char* to) { return RenameWithoutReplacing(from, to); }

int32_t PosixBinding::ReplaceFile(const char* from, const char* to) {
    return rename(from, to) == 0 ? kNoError : ErrorFrom(errno, from);
}

FileHandle PosixBinding::ConsoleHandle() { return STDOUT_FILENO; }

// Only a regular file may keep a line in its buffer; a log line to anything else must
// be out when the call returns.
bool PosixBinding::IsDevice(FileHandle handle) {
    struct stat info;
    return fstat(Descriptor(handle), &info) != 0 || !S_ISREG(info.st_mode);
}

// ---- Directory search ----

namespace {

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

// ---- Clock, child program, command line, end of run ----

ClockReading PosixBinding::ReadClock() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    DateTimeParts parts = PartsOf(local);
    ClockReading reading;
    reading.Year = parts.Year;
    reading.Month = parts.Month;
    reading.Day = parts.Day;
    reading.DayOfWeek = static_cast<uint16_t>(local.tm_wday);
    reading.Hour = parts.Hour;
    reading.Minute = parts.Minute;
    reading.Second = parts.Second;
    reading.Hundredths = static_cast<uint16_t>(now.tv_nsec / 10000000);
    return reading;
}

// The program name as given: no search path, no shell. posix_spawn reports a failed
// exec (a missing program included) as its own result.
int32_t PosixBinding::RunProgram(const char* program, const char* tail) {
    std::vector<std::string> words = SplitTail(tail);
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(program));
    for (std::string& word : words) arguments.push_back(&word[0]);
    arguments.push_back(nullptr);
    pid_t child;
    int error = posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ);
    if (error != 0) return ErrorFrom(error, program);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return kNoError;
}

Text PosixBinding::ArgumentAt(int n) {
    if (n < 0 || n >= argc_) return Text();
    return Text(argv_[n]);
}

void PosixBinding::TerminateProcess(int exitCode) { _exit(exitCode); }

// ---- System facts ----

const char* PosixBinding::Banner() { return "Orvane {v4.0.Unix.Alpha}"; }

bool PosixBinding::LoneLineFeedEndsLine() { return true; }

bool PosixBinding::NamesAreCaseSensitive() { return true; }

// On the console as every other line of the run, CR LF included. A status above 255
// would wrap to a misleading exit code, so it stops there.
int PosixBinding::ReportCheckedFailure(int32_t status) {
    Text text = FailureText(status);
    char report[kTextCapacity + 64];
    int length = snprintf(report, sizeof report, "Runtime error %03d: %.*s\r\n", static_cast<int>(status),
                          static_cast<int>(text.length), text.bytes);
    if (length > static_cast<int>(sizeof report) - 1) length = static_cast<int>(sizeof report) - 1;
    uint32_t written = 0;
    if (length > 0) WriteBytes(STDOUT_FILENO, report, static_cast<uint32_t>(length), written);
    return status > 255 ? 255 : status;
}
