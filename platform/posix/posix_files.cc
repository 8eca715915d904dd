// The POSIX binding's file operations: open, read, write, seek, sync, erase and rename,
// and the console's code page.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_codes.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"

namespace posix {

namespace {

constexpr int kMostLinkHops = 40;  // as the system itself follows at most

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

// Opens without waiting and close-on-exec; a directory, and anything but a plain file
// when `plainOnly`, is refused.
int32_t OpenWithFlags(const char* name, int flags, mode_t mode, bool plainOnly, FileHandle& handle) {
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return ErrorFrom(errno, name);
    struct stat info;
    bool refused = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (plainOnly && !S_ISREG(info.st_mode));
    if (refused || fcntl(fd, F_SETFL, flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW)) != 0) {
        close(fd);
        return kAccessDenied;
    }
    handle = fd;
    return kNoError;
}

// Removes a symbolic link that stands where a file of the run's own goes, and with
// `anyFile` a plain file too; a folder stays, and the open after this fails on it.
void RemoveLinkAt(const char* name, bool anyFile) {
    struct stat info;
    if (lstat(name, &info) != 0) return;
    if (S_ISLNK(info.st_mode) || (anyFile && S_ISREG(info.st_mode))) unlink(name);
}

// The access rights of the file `name` leads to; where it cannot be asked, the owner's
// alone, which are never wider than any file's.
mode_t RightsOf(const char* name) {
    struct stat info;
    if (stat(name, &info) != 0) return 0600;
    return info.st_mode & 0777;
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

// The replacement stands in for the old file: same access rights and, where this
// process may give it, the same owner and group. Failing that, it keeps what it has;
// the replace goes on all the same.
void KeepOwnerAndMode(const char* from, const char* to) {
    struct stat old;
    if (stat(to, &old) != 0 || !S_ISREG(old.st_mode)) return;
    bool kept = chown(from, old.st_uid, old.st_gid) == 0;
    if (!kept) kept = chown(from, static_cast<uid_t>(-1), old.st_gid) == 0;  // the group alone
    chmod(from, old.st_mode & 07777);
}

// A rename is on disk only once its folder is; a folder that cannot be synced (some
// file systems refuse) has nothing more to put there.
int32_t SyncFolderOf(const char* name) {
    int folder = open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return kNoError;
    int32_t result = kNoError;
    if (fsync(folder) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF) result = ErrorFrom(errno);
    close(folder);
    return result;
}

// A write that stops part way counts as done: the caller sees `written` and calls the
// shortfall a full disk.
int32_t WriteAll(int fd, const char* bytes, uint32_t count, uint32_t& written) {
    written = 0;
    while (written < count) {
        ssize_t n = write(fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && written == 0) return ErrorFrom(errno);
        if (n <= 0) break;
        written += static_cast<uint32_t>(n);
    }
    return kNoError;
}

// A terminal that shows UTF-8 gets each CP866 byte as the character it stands for;
// files and pipes get the bytes themselves. `written` counts the CP866 bytes whose
// whole character went out.
int32_t WriteAsUtf8(int fd, const uint8_t* bytes, uint32_t count, uint32_t& written) {
    constexpr uint32_t kChunk = 128;
    written = 0;
    while (written < count) {
        char converted[3 * kChunk];
        uint8_t lengths[kChunk];
        uint32_t taken = 0;
        uint32_t size = 0;
        for (; taken < kChunk && written + taken < count; ++taken) {
            lengths[taken] = static_cast<uint8_t>(Cp866ToUtf8(bytes[written + taken], converted + size));
            size += lengths[taken];
        }
        uint32_t out = 0;
        int32_t result = WriteAll(fd, converted, size, out);
        if (result != kNoError) return written == 0 ? result : kNoError;
        uint32_t done = 0;
        for (uint32_t i = 0; i < taken && done + lengths[i] <= out; ++i) {
            done += lengths[i];
            ++written;
        }
        if (out < size) break;
    }
    return kNoError;
}

}  // namespace

// Close-on-exec on every file: the hatch program gets none of them. The open itself
// never waits (a pipe without a writer would hold the run for ever); the reads and
// writes after it do, as on any file.
int32_t PosixBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    int flags = O_RDONLY;
    if (mode == OpenMode::Append) flags = O_RDWR | O_APPEND;
    if (mode == OpenMode::CreateEmpty) flags = O_WRONLY | O_CREAT | O_TRUNC;
    return OpenWithFlags(name, flags, 0666, mode == OpenMode::Read, handle);
}

// A link in the place of a file of the run's own is taken away, never followed: it
// could lead to any file (orvane.tmp -> ../victim). A fresh file also takes the place
// of a plain file left over, and is made where no other can be by then (O_EXCL), with
// no more than the rights of the file it will replace from the first moment; it is open
// to be read too, so that what it holds can be written out again should a hatch program
// erase it.
int32_t PosixBinding::CreateOwnFile(const char* name, const char* rightsOf, FileHandle& handle) {
    bool fresh = rightsOf != nullptr;
    RemoveLinkAt(name, fresh);
    mode_t mode = 0666;
    if (fresh) mode = RightsOf(rightsOf);
    int flags = O_CREAT | O_NOFOLLOW | (fresh ? O_RDWR | O_EXCL : O_WRONLY | O_TRUNC);
    return OpenWithFlags(name, flags, mode, false, handle);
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

int32_t PosixBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    if (consoleTakesUtf8_ && handle == STDOUT_FILENO) {
        return WriteAsUtf8(STDOUT_FILENO, static_cast<const uint8_t*>(buffer), count, written);
    }
    return WriteAll(Descriptor(handle), static_cast<const char*>(buffer), count, written);
}

// O_APPEND, set when the file was opened to append, makes the system put each write at
// the end in the same step: no name is needed.
int32_t PosixBinding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                  uint32_t& written) {
    (void)name;
    return WriteBytes(handle, buffer, count, written);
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

int32_t PosixBinding::EraseName(const char* name) { return unlink(name) == 0 ? kNoError : ErrorFrom(errno, name); }

int32_t PosixBinding::RenameFile(const char* from, const char* to) { return RenameWithoutReplacing(from, to); }

int32_t PosixBinding::ReplaceName(const char* from, const char* to) {
    KeepOwnerAndMode(from, to);
    if (rename(from, to) != 0) return ErrorFrom(errno, from);
    return SyncFolderOf(to);
}

// rename replaces a link itself; the file keeps the rights it was made with.
int32_t PosixBinding::RenameOver(const char* from, const char* to) {
    if (rename(from, to) != 0) return ErrorFrom(errno, from);
    return SyncFolderOf(to);
}

// The change time is left out: a chmod moves it.
int32_t PosixBinding::StampOf(FileHandle handle, FileStamp& stamp) {
    struct stat info;
    if (fstat(Descriptor(handle), &info) != 0) return ErrorFrom(errno);
    stamp.Volume = static_cast<uint64_t>(info.st_dev);
    stamp.File = static_cast<uint64_t>(info.st_ino);
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.WriteTime = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
    return kNoError;
}

// The blocks themselves, not a length: a sparse file could still meet a full disk.
int32_t PosixBinding::ReserveRoom(FileHandle handle, uint64_t length) {
    int error = posix_fallocate(Descriptor(handle), 0, static_cast<off_t>(length));
    return error == 0 ? kNoError : ErrorFrom(error);
}

// A file is read-only here when its owner may not write it.
int32_t PosixBinding::ReadOnlyOf(const char* name, bool& readOnly) {
    struct stat info;
    if (stat(name, &info) != 0) return ErrorFrom(errno, name);
    readOnly = (info.st_mode & S_IWUSR) == 0;
    return kNoError;
}

int32_t PosixBinding::SetReadOnly(const char* name, bool readOnly) {
    struct stat info;
    if (stat(name, &info) != 0) return ErrorFrom(errno, name);
    mode_t mode = readOnly ? info.st_mode & ~static_cast<mode_t>(0222) : info.st_mode | S_IWUSR;
    return chmod(name, mode & 07777) == 0 ? kNoError : ErrorFrom(errno, name);
}

// A relative link leads from the link's own folder.
Text PosixBinding::LinkTarget(const char* name) {
    std::string path = name;
    for (int hops = 0; hops < kMostLinkHops; ++hops) {
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) break;
        std::string next(target, static_cast<size_t>(length));
        size_t slash = path.rfind('/');
        path = next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    // A target too long for the logic's texts: the link itself is replaced, as before.
    return path.size() <= kTextCapacity ? Text(path.c_str()) : Text(name);
}

// flock belongs to the open file, so the lock goes with the process however it ends;
// close-on-exec keeps a hatch program that outlives its run from holding it. Never
// O_EXCL and never made anew: every run locks the one file. flock takes a descriptor
// open only for reading as well, so a lock file the run may not write still locks.
int32_t PosixBinding::LockRun(const char* name) {
    RemoveLinkAt(name, false);
    constexpr int kLockFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(name, O_RDWR | O_CREAT | kLockFlags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(name, O_RDONLY | kLockFlags);
    if (fd < 0) {
        int32_t error = ErrorFrom(errno, name);
        return error == kRunInProgress ? kAccessDenied : error;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return kAccessDenied;  // a folder, a device or a pipe locks nothing
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        locks_.push_back({fd, name});
        return kNoError;
    }
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return kRunInProgress;
    int32_t failed = ErrorFrom(error, name);
    return failed == kRunInProgress ? kAccessDenied : failed;
}

// The name itself, not where a link there leads: none of the run's own files is a link.
bool PosixBinding::StillNamed(FileHandle handle, const char* name) {
    struct stat held, named;
    return fstat(Descriptor(handle), &held) == 0 && lstat(name, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

bool PosixBinding::LocksStillHeld(Text& lost) {
    for (const HeldLock& lock : locks_) {
        if (StillNamed(lock.fd, lock.name.c_str())) continue;
        lost = Text(lock.name.c_str());
        return false;
    }
    return true;
}

// An unlinked file lives on while it is open: the work file, made open to be read, gives
// back what the run wrote. The new one is made as CreateOwnFile made the old one, with
// the old one's rights.
int32_t PosixBinding::WriteOutAgain(FileHandle& handle, const char* name, uint64_t length) {
    int old = Descriptor(handle);
    struct stat info;
    if (fstat(old, &info) != 0) return ErrorFrom(errno);
    RemoveLinkAt(name, true);
    FileHandle fresh = 0;
    int32_t result = OpenWithFlags(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, info.st_mode & 0777, false, fresh);
    if (result != kNoError) return result;
    char block[64 * 1024];
    for (uint64_t copied = 0; result == kNoError && copied < length;) {
        size_t count = length - copied < sizeof block ? static_cast<size_t>(length - copied) : sizeof block;
        ssize_t got = pread(old, block, count, static_cast<off_t>(copied));
        uint32_t put = 0;
        if (got <= 0) result = got < 0 ? ErrorFrom(errno) : kFileNotFound;  // less than the run wrote
        if (result == kNoError) result = WriteAll(Descriptor(fresh), block, static_cast<uint32_t>(got), put);
        if (result == kNoError && put < static_cast<uint32_t>(got)) result = kWriteFault;
        copied += put;
    }
    if (result == kNoError && static_cast<uint64_t>(info.st_size) > length) {
        result = ReserveRoom(fresh, static_cast<uint64_t>(info.st_size));
    }
    if (result != kNoError) {
        close(Descriptor(fresh));
        return result;
    }
    close(old);
    handle = fresh;
    return kNoError;
}

bool PosixBinding::SameFile(const char* a, const char* b) {
    struct stat first, second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The folder part made full by the system (realpath follows its links), the last part
// as written; a folder that does not exist holds no file of the run.
bool PosixBinding::SameFullName(const char* a, const char* b) {
    std::string full[2];
    const char* names[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        std::string name = names[i];
        size_t slash = name.rfind('/');
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        if (last.empty() || last == "." || last == "..") return false;
        char folder[PATH_MAX];
        if (realpath(DirectoryOf(name).c_str(), folder) == nullptr) return false;
        full[i] = std::string(folder) + "/" + last;
    }
    return full[0] == full[1];
}

FileHandle PosixBinding::ConsoleHandle() { return STDOUT_FILENO; }

// Only a regular file may keep a line in its buffer; a log line to anything else must
// be out when the call returns.
bool PosixBinding::IsDevice(FileHandle handle) {
    struct stat info;
    return fstat(Descriptor(handle), &info) != 0 || !S_ISREG(info.st_mode);
}

}  // namespace posix
