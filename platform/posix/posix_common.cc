#include "platform/posix/posix_common.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"

namespace posix {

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
        case EROFS:
        case EEXIST: return kAccessDenied;  // an exclusive make met a name that could not be cleared
        case EXDEV: return kNotSameDevice;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kWriteFault;  // no room, on the disk or under the size limit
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

void IgnoreWriteSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

// The program's own locale stays "C": only the code set is asked for.
bool IsUtf8Terminal(int fd) {
    if (!isatty(fd)) return false;
    bool utf8 = setlocale(LC_CTYPE, "") != nullptr && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    setlocale(LC_CTYPE, "C");
    return utf8;
}

namespace {

// CP866 80h-FFh outside the two runs of Cyrillic letters: B0h-DFh and F0h-FFh.
const uint16_t kBoxDrawing[48] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};
const uint16_t kLastRow[16] = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

uint16_t UnicodeOf(uint8_t byte) {
    if (byte < 0x80) return byte;
    if (byte < 0xB0) return static_cast<uint16_t>(0x0410 + (byte - 0x80));  // А-Я а-п
    if (byte < 0xE0) return kBoxDrawing[byte - 0xB0];
    if (byte < 0xF0) return static_cast<uint16_t>(0x0440 + (byte - 0xE0));  // р-я
    return kLastRow[byte - 0xF0];
}

}  // namespace

int Cp866ToUtf8(uint8_t byte, char* out) {
    uint16_t code = UnicodeOf(byte);
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

}  // namespace posix
