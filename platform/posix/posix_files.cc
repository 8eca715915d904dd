// The POSIX binding's file operations: open, read, write, seek, sync, erase and rename.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"

namespace {

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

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

// Reads of 64 KiB take a configuration of tens of thousands of lines in a few calls.
uint32_t PosixBinding::ReadBlockSize() { return 64 * 1024; }

FileHandle PosixBinding::ConsoleHandle() { return STDOUT_FILENO; }

// Only a regular file may keep a line in its buffer; a log line to anything else must
// be out when the call returns.
bool PosixBinding::IsDevice(FileHandle handle) {
    struct stat info;
    return fstat(Descriptor(handle), &info) != 0 || !S_ISREG(info.st_mode);
}
