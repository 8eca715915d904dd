// The Windows binding's file operations: open, read, write, seek, sync, erase, rename,
// the run lock and the same-file test.

#include "platform/error_codes.h"
#include "platform/win32/win32_binding.h"
#include "platform/win32/win32_common.h"

#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace win32 {

namespace {

HANDLE Handle(FileHandle handle) { return static_cast<HANDLE>(SystemHandle(handle)); }

// Where a file is, independent of the name it was reached by.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// Offset FFFFFFFF:FFFFFFFF makes a write go to the file's end as it is at that moment.
constexpr DWORD kWriteAtEnd = 0xFFFFFFFF;

// The full name of an ANSI name, as the system writes it out; false when it cannot.
bool FullAnsiName(const char* ansi, char* full, DWORD size) {
    DWORD length = GetFullPathNameA(ansi, size, full, nullptr);
    return length > 0 && length < size;
}

// A write that stops part way counts as done: the caller sees `written` and calls the
// shortfall a full disk.
int32_t WriteAll(HANDLE handle, const void* buffer, uint32_t count, uint32_t& written, bool atEnd) {
    written = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        DWORD done = 0;
        OVERLAPPED end = {};
        end.Offset = kWriteAtEnd;
        end.OffsetHigh = kWriteAtEnd;
        if (!WriteFile(handle, bytes + written, count - written, &done, atEnd ? &end : nullptr)) {
            if (written == 0) return LastError();
            break;
        }
        if (done == 0) break;
        written += done;
    }
    return kNoError;
}

bool IdentityOf(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

}  // namespace

// Text files are shared for reading and writing, so that the hatch program may open
// them too by name, and never inheritable: a hatch program gets none of the run's
// handles, to write through or to hold after the run. Only a disk file opens to be
// read: a device (CON, a port) would wait for input. A file opened to append is open to
// be read as well, which cutting it at a Ctrl-Z needs.
int32_t Win32Binding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == OpenMode::Append) access = GENERIC_READ | GENERIC_WRITE;
    if (mode == OpenMode::CreateEmpty) {
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    }
    char ansi[kTextCapacity + 1];
    if (!AnsiName(name, ansi)) return kNameNotTaken;
    HANDLE opened = CreateFileA(ansi, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    if (mode == OpenMode::Read && GetFileType(opened) != FILE_TYPE_DISK) {
        ::CloseHandle(opened);
        return kAccessDenied;
    }
    handle = AsFileHandle(opened);
    return kNoError;
}

// A pipe whose writer has gone is at its end.
int32_t Win32Binding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    DWORD read = 0;
    got = 0;
    if (!ReadFile(Handle(handle), buffer, count, &read, nullptr)) {
        DWORD error = GetLastError();
        return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? kNoError : ErrorFrom(error);
    }
    got = read;
    return kNoError;
}

int32_t Win32Binding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    return WriteAll(Handle(handle), buffer, count, written, false);
}

// The end is found by the system at each WriteFile, in the same step as the write.
int32_t Win32Binding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                  uint32_t& written) {
    (void)name;
    return WriteAll(Handle(handle), buffer, count, written, true);
}

int32_t Win32Binding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(Handle(handle), static_cast<LONG>(offset & 0xFFFFFFFF), &high,
                               from == SeekFrom::End ? FILE_END : FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return LastError();
    position = (static_cast<int64_t>(high) << 32) | low;
    return kNoError;
}

int32_t Win32Binding::TruncateAtPosition(FileHandle handle) {
    return SetEndOfFile(Handle(handle)) ? kNoError : LastError();
}

// Consoles and pipes have nothing to put on disk.
int32_t Win32Binding::SyncToDisk(FileHandle handle) {
    if (GetFileType(Handle(handle)) != FILE_TYPE_DISK) return kNoError;
    return FlushFileBuffers(Handle(handle)) ? kNoError : LastError();
}

int32_t Win32Binding::CloseHandle(FileHandle handle) {
    return ::CloseHandle(Handle(handle)) ? kNoError : LastError();
}

int32_t Win32Binding::EraseName(const char* name) {
    char ansi[kTextCapacity + 1];
    if (!AnsiName(name, ansi)) return kNameNotTaken;
    return DeleteFileA(ansi) ? kNoError : LastError();
}

// Never replaces: an existing `to` fails with ERROR_ALREADY_EXISTS, the shared "access
// denied". MoveFileExA without flags is MoveFileA that will not turn into a copy on
// another volume: a rename stays one step or fails with ERROR_NOT_SAME_DEVICE.
int32_t Win32Binding::RenameFile(const char* from, const char* to) {
    char ansiFrom[kTextCapacity + 1];
    char ansiTo[kTextCapacity + 1];
    if (!AnsiName(from, ansiFrom) || !AnsiName(to, ansiTo)) return kNameNotTaken;
    return MoveFileExA(ansiFrom, ansiTo, 0) ? kNoError : LastError();
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails with
// ERROR_NOT_SAME_DEVICE, which hands the shared layer its copy-beside path;
// MOVEFILE_WRITE_THROUGH returns once the move is on disk. The new file takes the old
// one's attributes (read-only, hidden, system, archive): a read-only file, which a move
// may not replace, is made writable for the move and read-only again after it.
int32_t Win32Binding::ReplaceName(const char* oemFrom, const char* oemTo) {
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    if (!AnsiName(oemFrom, from) || !AnsiName(oemTo, to)) return kNameNotTaken;
    DWORD kept = GetFileAttributesA(to);
    bool keeps = kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (keeps && (kept & FILE_ATTRIBUTE_READONLY) != 0) SetFileAttributesA(to, kept & ~FILE_ATTRIBUTE_READONLY);
    if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD error = GetLastError();
        if (keeps) SetFileAttributesA(to, kept);
        return ErrorFrom(error);
    }
    if (keeps) SetFileAttributesA(to, kept);
    return kNoError;
}

// A file of the run's own takes no attribute of what stood there: a read-only old file,
// which a move may not replace, is made writable first and stays gone.
int32_t Win32Binding::RenameOver(const char* oemFrom, const char* oemTo) {
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    AnsiName(oemFrom, from);
    AnsiName(oemTo, to);
    DWORD old = GetFileAttributesA(to);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesA(to, old & ~FILE_ATTRIBUTE_READONLY);
    }
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? kNoError : LastError();
}

int32_t Win32Binding::StampOf(FileHandle handle, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(Handle(handle), &information)) return LastError();
    stamp.Volume = information.dwVolumeSerialNumber;
    stamp.File = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    stamp.Size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    stamp.WriteTime = (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                      information.ftLastWriteTime.dwLowDateTime;
    return kNoError;
}

// SetEndOfFile gives a length without the disk's blocks (Wine makes a sparse host file):
// the room is written.
int32_t Win32Binding::ReserveRoom(FileHandle handle, uint64_t length) {
    static const uint8_t kZeros[64 * 1024] = {};
    return WriteRoom(handle, length, kZeros, sizeof kZeros);
}

int32_t Win32Binding::ReadOnlyOf(const char* name, bool& readOnly) {
    char ansi[kTextCapacity + 1];
    if (!AnsiName(name, ansi)) return kNameNotTaken;
    DWORD attributes = GetFileAttributesA(ansi);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return kNoError;
}

int32_t Win32Binding::SetReadOnly(const char* name, bool readOnly) {
    char ansi[kTextCapacity + 1];
    if (!AnsiName(name, ansi)) return kNameNotTaken;
    DWORD attributes = GetFileAttributesA(ansi);
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    attributes = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesA(ansi, attributes) ? kNoError : LastError();
}

// Share mode 0 keeps every other open out while the handle lives, and the system
// closes it however the process ends. Not inherited: a hatch program that outlives
// the run must not hold the lock. A lock file the run may not write (read-only) is
// opened to be read, which share mode 0 locks all the same; a folder or a device never
// counts as a lock.
int32_t Win32Binding::LockRun(const char* name) {
    int slot = 0;
    while (slot < kMostLocks && lockHandles_[slot] != 0) ++slot;
    if (slot == kMostLocks) return kTooManyOpenFiles;
    char ansi[kTextCapacity + 1];
    if (!AnsiName(name, ansi)) return kNameNotTaken;
    HANDLE lock = CreateFileA(ansi, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        lock = CreateFileA(ansi, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (lock == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return kRunInProgress;
        int32_t failed = ErrorFrom(error);
        return failed == kRunInProgress ? kAccessDenied : failed;
    }
    if (GetFileType(lock) != FILE_TYPE_DISK || !FullAnsiName(ansi, lockNames_[slot], kFullNameSize)) {
        ::CloseHandle(lock);
        return kAccessDenied;
    }
    lockHandles_[slot] = reinterpret_cast<intptr_t>(lock);
    lstrcpynA(lockGiven_[slot], name, sizeof lockGiven_[slot]);
    return kNoError;
}

// Opened without access, as Windows lets it whatever the file's sharing, the name shows
// the file it leads to. A lock shared with no one, which cannot be erased or moved while
// the run holds it, may still meet a sharing violation there (Wine): that name is the
// run's own lock still.
bool Win32Binding::StillNamed(FileHandle handle, const char* name) {
    char ansi[kTextCapacity + 1];
    AnsiName(name, ansi);
    HANDLE named = CreateFileA(ansi, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION && HeldLockNamed(ansi) == static_cast<intptr_t>(handle);
    }
    FileIdentity held;
    FileIdentity found;
    bool same = IdentityOf(Handle(handle), held) && IdentityOf(named, found) && held.volume == found.volume &&
                held.indexHigh == found.indexHigh && held.indexLow == found.indexLow;
    ::CloseHandle(named);
    return same;
}

bool Win32Binding::LocksStillHeld(Text& lost) {
    for (int slot = 0; slot < kMostLocks; ++slot) {
        if (lockHandles_[slot] == 0 || StillNamed(lockHandles_[slot], lockGiven_[slot])) continue;
        lost = Text(lockGiven_[slot]);
        return false;
    }
    return true;
}

// A lock file cannot be opened again while the run holds it: a name that meets a
// sharing violation and is written out in full as a lock the run holds is compared
// through that lock's handle.
bool Win32Binding::SameFile(const char* a, const char* b) {
    const char* names[2] = {a, b};
    FileIdentity identities[2];
    for (int i = 0; i < 2; ++i) {
        char ansi[kTextCapacity + 1];
        if (!AnsiName(names[i], ansi)) return false;
        HANDLE file = CreateFileA(ansi, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            HANDLE lock = reinterpret_cast<HANDLE>(HeldLockNamed(ansi));
            if (GetLastError() != ERROR_SHARING_VIOLATION || lock == nullptr) return false;
            if (!IdentityOf(lock, identities[i])) return false;
            continue;
        }
        bool known = IdentityOf(file, identities[i]);
        ::CloseHandle(file);
        if (!known) return false;
    }
    return identities[0].volume == identities[1].volume && identities[0].indexHigh == identities[1].indexHigh &&
           identities[0].indexLow == identities[1].indexLow;
}

intptr_t Win32Binding::HeldLockNamed(const char* ansi) {
    DWORD error = GetLastError();  // the caller's, kept for it
    char full[kFullNameSize];
    intptr_t held = 0;
    if (FullAnsiName(ansi, full, sizeof full)) {
        for (int slot = 0; slot < kMostLocks; ++slot) {
            if (lockHandles_[slot] != 0 && lstrcmpiA(full, lockNames_[slot]) == 0) held = lockHandles_[slot];
        }
    }
    SetLastError(error);
    return held;
}

// Windows compares names without regard to letter case.
bool Win32Binding::SameFullName(const char* a, const char* b) {
    char ansiA[kTextCapacity + 1];
    char ansiB[kTextCapacity + 1];
    if (!AnsiName(a, ansiA) || !AnsiName(b, ansiB)) return false;
    char fullA[kFullNameSize];
    char fullB[kFullNameSize];
    if (!FullAnsiName(ansiA, fullA, sizeof fullA) || !FullAnsiName(ansiB, fullB, sizeof fullB)) return false;
    return lstrcmpiA(fullA, fullB) == 0;
}

FileHandle Win32Binding::ConsoleHandle() { return AsFileHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

// Only a disk file may keep a line in its buffer; a log line to a console or a pipe
// must be out when the call returns.
bool Win32Binding::IsDevice(FileHandle handle) { return GetFileType(Handle(handle)) != FILE_TYPE_DISK; }

}  // namespace win32
