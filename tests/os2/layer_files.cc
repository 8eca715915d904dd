// The file calls of the layer. Handles are this machine's file descriptors, so that a
// child process finds the handles it inherits under the same numbers.
//
// Sharing: OS/2 refuses an open that conflicts with the sharing mode of an open already
// made, by any process. The layer keeps that with a lock on each open file: an open
// that denies nothing holds a shared lock, an open that denies anything an exclusive
// one, and an open whose lock cannot be had fails with ERROR_SHARING_VIOLATION. Denying
// only reading or only writing is therefore stricter here than on OS/2; the binding
// uses neither. A file that is open cannot be deleted or moved, as on OS/2.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os2/doscalls.h"
#include "tests/os2/layer_entries.h"
#include "tests/os2/layer_errors.h"
#include "tests/os2/layer_names.h"
#include "tests/os2/tool_doscalls.h"

namespace {

int Descriptor(HFILE hFile) { return static_cast<int>(hFile); }

struct OpenRequest {
    int access;      // O_RDONLY, O_WRONLY or O_RDWR
    bool denyNothing;
    bool inherit;
    ULONG ifExists;  // OPEN_ACTION_FAIL_IF_EXISTS, _OPEN_IF_EXISTS or _REPLACE_IF_EXISTS
    ULONG ifNew;     // OPEN_ACTION_FAIL_IF_NEW or _CREATE_IF_NEW
};

bool ReadRequest(ULONG fsOpenFlags, ULONG fsOpenMode, OpenRequest& request) {
    ULONG access = fsOpenMode & 0x7;
    ULONG share = fsOpenMode & 0x70;
    request.ifExists = fsOpenFlags & 0x0F;
    request.ifNew = fsOpenFlags & 0xF0;
    if (access > OPEN_ACCESS_READWRITE || share == 0 || request.ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        request.ifNew > OPEN_ACTION_CREATE_IF_NEW) {
        return false;
    }
    request.access = access == OPEN_ACCESS_READONLY ? O_RDONLY : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;
    request.denyNothing = share == OPEN_SHARE_DENYNONE;
    request.inherit = (fsOpenMode & OPEN_FLAGS_NOINHERIT) == 0;
    return true;
}

// Whether some open handle, of this process or another, holds the file.
bool IsOpenSomewhere(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool held = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

// A file system that cannot refuse to replace in the rename itself is asked first.
APIRET RenameWithoutReplacing(const std::string& from, const std::string& to, bool sameFile) {
    int flags = sameFile ? 0 : RENAME_NOREPLACE;
    int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
    if (result != 0 && errno == EINVAL && flags != 0) {
        struct stat info;
        if (lstat(to.c_str(), &info) == 0) return ERROR_ACCESS_DENIED;
        result = rename(from.c_str(), to.c_str());
    }
    if (result == 0) return NO_ERROR;
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ReturnCodeFrom(errno);
}

bool IsReadOnly(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0; }

// OS/2 file systems hold no FIFOs: one of this machine's is opened without waiting
// for its other end, like a device.
APIRET OpenHere(const HostName& name, bool exists, const OpenRequest& request, ULONG ulAttribute, int& fd) {
    int flags = request.access | O_NONBLOCK | (request.inherit ? 0 : O_CLOEXEC);
    if (!exists) flags |= O_CREAT;
    mode_t mode = (ulAttribute & FILE_READONLY) != 0 ? 0444 : 0666;
    fd = open(name.path.c_str(), flags, mode);
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return NO_ERROR;
    }
    // Creating through a link that leads nowhere, or into a directory that went away.
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ReturnCodeFrom(errno);
}

// The standard information of a file, as the search gives it for an entry.
APIRET Status(const struct stat& info, PVOID pInfo, ULONG cbInfoBuf) {
    if (cbInfoBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    FILESTATUS3 status;
    memset(&status, 0, sizeof status);
    FillStandard(info, AttributesOf(std::string(), info), status);
    memcpy(pInfo, &status, sizeof status);
    return NO_ERROR;
}

}  // namespace

extern "C" APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
                                   ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    (void)peaop2;
    OpenRequest request;
    if (pHf == nullptr || pulAction == nullptr || !ReadRequest(fsOpenFlags, fsOpenMode, request)) {
        return ERROR_INVALID_PARAMETER;
    }
    HostName name;
    APIRET rc = FindHostName(pszFileName, name);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    bool exists = name.exists && stat(name.path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
    if (exists && request.ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
    if (!exists && request.ifNew == OPEN_ACTION_FAIL_IF_NEW) return ERROR_OPEN_FAILED;
    // A device is opened as it is: only a file gets a new size.
    bool sizing = !exists || (request.ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && S_ISREG(info.st_mode));
    if (sizing && request.access == O_RDONLY && cbFile != 0) return ERROR_INVALID_PARAMETER;
    if (exists && sizing && IsReadOnly(info)) return ERROR_ACCESS_DENIED;

    int fd = -1;
    rc = OpenHere(name, exists, request, ulAttribute, fd);
    if (rc != NO_ERROR) return rc;
    // The lock first: replacing a file that another open denies must leave it whole.
    if (flock(fd, (request.denyNothing ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        close(fd);
        return ERROR_SHARING_VIOLATION;
    }
    if (sizing && ftruncate(fd, static_cast<off_t>(cbFile)) != 0) {
        APIRET error = ReturnCodeFrom(errno);
        close(fd);
        return error;
    }
    *pHf = static_cast<HFILE>(fd);
    *pulAction = !exists ? FILE_CREATED : sizing ? FILE_TRUNCATED : FILE_EXISTED;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual == nullptr) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    ssize_t n;
    do {
        n = read(Descriptor(hFile), pBuffer, cbRead);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED;
    *pcbActual = static_cast<ULONG>(n);
    return NO_ERROR;
}

// A full disk ends the write where it stands: what went out is counted, and only a
// write that could not put out one byte fails.
extern "C" APIRET APIENTRY DosWrite(HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (pcbActual == nullptr) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    int flags = fcntl(Descriptor(hFile), F_GETFL);
    if (flags < 0) return ERROR_INVALID_HANDLE;
    if ((flags & O_ACCMODE) == O_RDONLY) return ERROR_ACCESS_DENIED;
    const char* bytes = static_cast<const char*>(pBuffer);
    ULONG written = 0;
    while (written < cbWrite) {
        ssize_t n = write(Descriptor(hFile), bytes + written, cbWrite - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && written == 0) return ReturnCodeFrom(errno);
        if (n <= 0) break;
        written += static_cast<ULONG>(n);
    }
    *pcbActual = written;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
    if (ibActual == nullptr) return ERROR_INVALID_PARAMETER;
    if (method > FILE_END) return ERROR_INVALID_FUNCTION;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    off_t here = lseek(Descriptor(hFile), 0, SEEK_CUR);
    if (here < 0) return ReturnCodeFrom(errno);
    off_t base = whence == SEEK_SET ? 0 : here;
    if (whence == SEEK_END) {
        struct stat info;
        if (fstat(Descriptor(hFile), &info) != 0) return ReturnCodeFrom(errno);
        base = info.st_size;
    }
    if (base + ib < 0) return ERROR_NEGATIVE_SEEK;
    off_t result = lseek(Descriptor(hFile), base + ib, SEEK_SET);
    if (result < 0) return ReturnCodeFrom(errno);
    *ibActual = static_cast<ULONG>(result);
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosSetFileSize(HFILE hFile, ULONG cbSize) {
    if (ftruncate(Descriptor(hFile), static_cast<off_t>(cbSize)) == 0) return NO_ERROR;
    return errno == EINVAL ? ERROR_ACCESS_DENIED : ReturnCodeFrom(errno);
}

// A device or a pipe holds nothing to put on disk.
extern "C" APIRET APIENTRY DosResetBuffer(HFILE hFile) {
    if (fsync(Descriptor(hFile)) == 0 || errno == EINVAL || errno == EROFS) return NO_ERROR;
    return ReturnCodeFrom(errno);
}

// A handle is gone after an interrupted close all the same.
extern "C" APIRET APIENTRY DosClose(HFILE hFile) {
    if (close(Descriptor(hFile)) == 0 || errno == EINTR) return NO_ERROR;
    return ReturnCodeFrom(errno);
}

extern "C" APIRET APIENTRY DosDelete(PCSZ pszFile) {
    HostName name;
    APIRET rc = FindHostName(pszFile, name);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    if (!name.exists || lstat(name.path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return ERROR_ACCESS_DENIED;
    if (IsOpenSomewhere(name.path)) return ERROR_SHARING_VIOLATION;
    return unlink(name.path.c_str()) == 0 ? NO_ERROR : ReturnCodeFrom(errno);
}

// The test programs' own: no extended attributes are set.
extern "C" APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
    (void)peaop2;
    HostName name;
    APIRET rc = FindHostName(pszDirName, name);
    if (rc != NO_ERROR) return rc;
    if (name.exists) return ERROR_ACCESS_DENIED;
    if (mkdir(name.path.c_str(), 0777) == 0) return NO_ERROR;
    return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ReturnCodeFrom(errno);
}

extern "C" APIRET APIENTRY DosMove(PCSZ pszOld, PCSZ pszNew) {
    HostName from, to;
    APIRET rc = FindHostName(pszOld, from);
    if (rc != NO_ERROR) return rc;
    if (!from.exists) return ERROR_FILE_NOT_FOUND;
    rc = FindHostName(pszNew, to);
    if (rc != NO_ERROR) return rc;
    std::string directory, lastPart;
    SplitLastPart(to.path, directory, lastPart);
    std::string target = to.path;
    if (to.exists) {
        // Another spelling of the same name gives the file that spelling.
        if (to.path != from.path) return ERROR_ACCESS_DENIED;
        std::string newDirectory, newPart;
        SplitLastPart(pszNew, newDirectory, newPart);
        target = directory + newPart;
    }
    if (IsOpenSomewhere(from.path)) return ERROR_SHARING_VIOLATION;
    return RenameWithoutReplacing(from.path, target, to.exists);
}

extern "C" APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (pInfo == nullptr) return ERROR_INVALID_PARAMETER;
    struct stat info;
    if (fstat(Descriptor(hf), &info) != 0) return ERROR_INVALID_HANDLE;
    return Status(info, pInfo, cbInfoBuf);
}

// Only the read-only attribute is carried out here, as the owner's write permission;
// the binding gives no dates.
extern "C" APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                                          ULONG flOptions) {
    (void)flOptions;
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (pszPathName == nullptr || pInfoBuf == nullptr || cbInfoBuf < sizeof(FILESTATUS3)) {
        return ERROR_INVALID_PARAMETER;
    }
    HostName name;
    APIRET rc = FindHostName(pszPathName, name);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    if (!name.exists || stat(name.path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
    bool readOnly = (static_cast<const FILESTATUS3*>(pInfoBuf)->attrFile & FILE_READONLY) != 0;
    mode_t mode = readOnly ? info.st_mode & ~static_cast<mode_t>(0222) : info.st_mode | S_IWUSR;
    return chmod(name.path.c_str(), mode & 07777) == 0 ? NO_ERROR : ReturnCodeFrom(errno);
}

extern "C" APIRET APIENTRY DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
    struct stat info;
    if (fstat(Descriptor(hFile), &info) != 0) return ERROR_INVALID_HANDLE;
    ULONG type = HANDTYPE_DEVICE;
    if (S_ISREG(info.st_mode)) type = HANDTYPE_FILE;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) type = HANDTYPE_PIPE;
    if (pType != nullptr) *pType = type;
    if (pAttr != nullptr) *pAttr = 0;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
    if (ulInfoLevel != FIL_QUERYFULLNAME && ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (pszPathName == nullptr || pInfoBuf == nullptr) return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel == FIL_STANDARD) {
        HostName name;
        APIRET rc = FindHostName(pszPathName, name);
        if (rc != NO_ERROR) return rc;
        struct stat info;
        if (!name.exists || stat(name.path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
        return Status(info, pInfoBuf, cbInfoBuf);
    }
    std::string full = FullName(pszPathName);
    if (full.size() + 1 > cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
    memcpy(pInfoBuf, full.c_str(), full.size() + 1);
    return NO_ERROR;
}
