#include "platform/posix/posix_common.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int32_t ErrorFrom(int error, const char* path) {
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

// Each closed one is the lowest free number when its turn comes, so the open takes it.
void OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDWR) < 0) return;
    }
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }
