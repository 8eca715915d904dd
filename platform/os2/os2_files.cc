// The OS/2 binding's file operations: open, read, write, seek, sync, erase and rename,
// the run lock and the same-file test.

#include "platform/error_codes.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/os2_binding.h"
#include "platform/os2/os2_common.h"

namespace os2 {

namespace {

constexpr HFILE kStandardOutput = 1;
constexpr ULONG kOpenExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
// Media errors come back as return codes instead of the system's hard-error window.
constexpr ULONG kFailOnError = OPEN_FLAGS_FAIL_ON_ERROR;

HFILE Handle(FileHandle handle) { return static_cast<HFILE>(handle); }

APIRET Open(const char* name, ULONG flags, ULONG mode, HFILE& handle) {
    ULONG action = 0;
    return DosOpen(name, &handle, &action, 0, FILE_NORMAL, flags, mode | kFailOnError, nullptr);
}

// Whether a search finds the name: the one look-up that OS/2 grants whatever the
// sharing mode of the file's open handles, the run lock's included. `size` is what the
// search lists for it.
bool Exists(const char* name, ULONG* size = nullptr) {
    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 found;
    ULONG count = 1;
    constexpr ULONG kAnyEntry = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;
    if (DosFindFirst(name, &search, kAnyEntry, &found, sizeof found, &count, FIL_STANDARD) != NO_ERROR) return false;
    DosFindClose(search);
    if (size != nullptr) *size = found.cbFile;
    return true;
}

}  // namespace

// Other processes, the hatch program among them, may read and write the file while it
// is open, by name; the handle is never inherited, so a child program that lingers
// after its run holds none of the run's files. What is read is a disk file: a device or
// a pipe opened to be read would hold the run.
int32_t Os2Binding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    ULONG flags = mode == OpenMode::CreateEmpty ? kCreateOrReplace : kOpenExisting;
    ULONG access = OPEN_ACCESS_READONLY;
    if (mode == OpenMode::Append) access = OPEN_ACCESS_READWRITE;
    if (mode == OpenMode::CreateEmpty) access = OPEN_ACCESS_WRITEONLY;
    HFILE opened = 0;
    APIRET rc = Open(name, flags, access | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT, opened);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    if (mode == OpenMode::Read && IsDevice(opened)) {
        DosClose(opened);
        return kAccessDenied;
    }
    handle = static_cast<FileHandle>(opened);
    return kNoError;
}

int32_t Os2Binding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    ULONG actual = 0;
    APIRET rc = DosRead(Handle(handle), buffer, count, &actual);
    got = actual;
    return ErrorFrom(rc);
}

// A full disk ends a write short; the caller sees `written` and calls the shortfall a
// full disk, as on every system.
int32_t Os2Binding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    ULONG actual = 0;
    APIRET rc = DosWrite(Handle(handle), const_cast<void*>(buffer), count, &actual);
    written = actual;
    return rc == ERROR_DISK_FULL ? kNoError : ErrorFrom(rc);
}

// OS/2 opens have no append mode: the write goes to the file's end first. Another writer
// may still come in between the two calls; OS/2 has no way to close that gap.
int32_t Os2Binding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                uint32_t& written) {
    (void)name;
    written = 0;
    ULONG end = 0;
    APIRET rc = DosSetFilePtr(Handle(handle), 0, FILE_END, &end);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    return WriteBytes(handle, buffer, count, written);
}

// File positions are 32-bit on this system.
int32_t Os2Binding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    if (offset < INT32_MIN || offset > INT32_MAX) return ErrorFrom(ERROR_INVALID_PARAMETER);
    ULONG actual = 0;
    APIRET rc = DosSetFilePtr(Handle(handle), static_cast<LONG>(offset), from == SeekFrom::End ? FILE_END : FILE_BEGIN,
                              &actual);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    position = actual;
    return kNoError;
}

int32_t Os2Binding::TruncateAtPosition(FileHandle handle) {
    ULONG position = 0;
    APIRET rc = DosSetFilePtr(Handle(handle), 0, FILE_CURRENT, &position);
    if (rc == NO_ERROR) rc = DosSetFileSize(Handle(handle), position);
    return ErrorFrom(rc);
}

// Only a disk file has anything to put on disk; for a pipe DosResetBuffer would wait
// until the other end has read everything.
int32_t Os2Binding::SyncToDisk(FileHandle handle) {
    if (IsDevice(handle)) return kNoError;
    return ErrorFrom(DosResetBuffer(Handle(handle)));
}

int32_t Os2Binding::CloseHandle(FileHandle handle) {
    return ErrorFrom(DosClose(Handle(handle)));
}

int32_t Os2Binding::EraseName(const char* name) { return ErrorFrom(DosDelete(name)); }

// DosMove never replaces: an existing `to` gives access denied.
int32_t Os2Binding::RenameFile(const char* from, const char* to) { return ErrorFrom(DosMove(from, to)); }

// OS/2 has no call that puts a file in place of another in one step, so this is the
// plain move and the facts say so (ReplacesInOneStep): the shared layer erases the target first.
int32_t Os2Binding::ReplaceName(const char* from, const char* to) { return ErrorFrom(DosMove(from, to)); }

// OS/2 keeps no identity beyond the name: the size and the last write, to two seconds.
int32_t Os2Binding::StampOf(FileHandle handle, FileStamp& stamp) {
    FILESTATUS3 status;
    APIRET rc = DosQueryFileInfo(Handle(handle), FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    stamp = FileStamp();
    stamp.Size = status.cbFile;
    stamp.WriteTime = PackedTimeOf(status.fdateLastWrite, status.ftimeLastWrite);
    return kNoError;
}

// DosSetFileSize may leave the new part unallocated (a sparse file on the host folder
// under the layer): the room is written.
int32_t Os2Binding::ReserveRoom(FileHandle handle, uint64_t length) {
    static const uint8_t kZeros[4096] = {};
    return WriteRoom(handle, length, kZeros, sizeof kZeros);
}

int32_t Os2Binding::ReadOnlyOf(const char* name, bool& readOnly) {
    FILESTATUS3 status;
    APIRET rc = DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    readOnly = (status.attrFile & FILE_READONLY) != 0;
    return kNoError;
}

// The dates are given as zero, which leaves the file's own; only the attribute changes.
int32_t Os2Binding::SetReadOnly(const char* name, bool readOnly) {
    FILESTATUS3 status;
    APIRET rc = DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status);
    if (rc != NO_ERROR) return ErrorFrom(rc);
    ULONG attributes = status.attrFile & ~static_cast<ULONG>(FILE_DIRECTORY);
    status = FILESTATUS3();
    status.attrFile = readOnly ? attributes | FILE_READONLY : attributes & ~static_cast<ULONG>(FILE_READONLY);
    return ErrorFrom(DosSetPathInfo(name, FIL_STANDARD, &status, sizeof status, 0));
}

FileHandle Os2Binding::ConsoleHandle() { return kStandardOutput; }

// Only a disk file may keep a line in its buffer; a log line to a device or a pipe must
// be out when the call returns.
bool Os2Binding::IsDevice(FileHandle handle) {
    ULONG type = 0;
    ULONG attributes = 0;
    if (DosQueryHType(Handle(handle), &type, &attributes) != NO_ERROR) return true;
    return (type & 0xFF) != HANDTYPE_FILE;
}

// An open that denies every other open: a second run's open fails with a sharing
// violation until this process ends, however it ends. The handle is never closed, and
// child programs do not inherit it, so a hatch program that outlives its run cannot
// hold the lock. A lock file the run may not write is opened to be read, which denies
// the others all the same; a device never counts as a lock.
int32_t Os2Binding::LockRun(const char* name) {
    constexpr ULONG kDenyAll = OPEN_SHARE_DENYREADWRITE | OPEN_FLAGS_NOINHERIT;
    HFILE lock = 0;
    APIRET rc = Open(name, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | kDenyAll,
                     lock);
    if (rc == ERROR_ACCESS_DENIED) rc = Open(name, kOpenExisting, OPEN_ACCESS_READONLY | kDenyAll, lock);
    if (rc == ERROR_SHARING_VIOLATION) return kRunInProgress;
    if (rc != NO_ERROR) {
        int32_t failed = ErrorFrom(rc);
        return failed == kRunInProgress ? kAccessDenied : failed;
    }
    if (IsDevice(lock) || lockCount_ == kMostLocks) {
        DosClose(lock);
        return kAccessDenied;
    }
    locks_[lockCount_].handle = lock;
    for (int i = 0; (locks_[lockCount_].name[i] = name[i]) != 0; ++i) {
    }
    ++lockCount_;
    return kNoError;
}

// OS/2 knows a file by its name alone: a file open is still the run's when its name is
// there with the handle's length. OS/2 lets no program erase a file that is open, so
// only one that goes around the system could have. A search sees the name whatever the
// file's sharing (the lock's too).
bool Os2Binding::StillNamed(FileHandle handle, const char* name) {
    FILESTATUS3 held;
    ULONG named = 0;
    return DosQueryFileInfo(Handle(handle), FIL_STANDARD, &held, sizeof held) == NO_ERROR && Exists(name, &named) &&
           named == held.cbFile;
}

bool Os2Binding::LocksStillHeld(Text& lost) {
    for (int i = 0; i < lockCount_; ++i) {
        if (StillNamed(locks_[i].handle, locks_[i].name)) continue;
        lost = Text(locks_[i].name);
        return false;
    }
    return true;
}

// Two names lead to the same file when their fully qualified names are the same name;
// OS/2 file systems have no links.
bool Os2Binding::SameFile(const char* a, const char* b) {
    if (!Exists(a) || !Exists(b)) return false;
    char fullA[CCHMAXPATH];
    char fullB[CCHMAXPATH];
    if (DosQueryPathInfo(a, FIL_QUERYFULLNAME, fullA, sizeof fullA) != NO_ERROR) return false;
    if (DosQueryPathInfo(b, FIL_QUERYFULLNAME, fullB, sizeof fullB) != NO_ERROR) return false;
    return SameNameIgnoringCase(fullA, fullB);
}

// DosQueryPathInfo writes out a name in full whether or not a file has it.
bool Os2Binding::SameFullName(const char* a, const char* b) {
    char fullA[CCHMAXPATH];
    char fullB[CCHMAXPATH];
    if (DosQueryPathInfo(a, FIL_QUERYFULLNAME, fullA, sizeof fullA) != NO_ERROR) return false;
    if (DosQueryPathInfo(b, FIL_QUERYFULLNAME, fullB, sizeof fullB) != NO_ERROR) return false;
    return SameNameIgnoringCase(fullA, fullB);
}

}  // namespace os2
