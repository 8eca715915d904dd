// Replacing a file by another: in one step where the system can, across file systems
// too; where it cannot, by erasing the target and renaming the new file at once.

#include "platform/services/platform_services.h"

namespace {

constexpr char kCopyName[] = "orvane.new";

// Length of the directory part of a name, drive included: what comes before its last
// part.
int DirectoryPartLength(const char* name) {
    int length = 0;
    for (int i = 0; name[i] != 0; ++i) {
        if (name[i] == '/' || name[i] == '\\' || name[i] == ':') length = i + 1;
    }
    return length;
}

// Two names that begin with the same directory part lie in one folder, so on one drive.
// Any other pair may lie on two drives, however alike the names look.
bool InOneFolder(const char* a, const char* b) {
    int length = DirectoryPartLength(a);
    if (length != DirectoryPartLength(b)) return false;
    for (int i = 0; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool EqualZ(const char* a, const char* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// `name` in the target's own directory: the copy goes there, so that putting it in
// place is one rename within one file system.
void BuildNameBeside(const char* target, const char* name, char* nameBeside) {
    int directoryEnd = DirectoryPartLength(target);
    int at = 0;
    for (; at < directoryEnd; ++at) nameBeside[at] = target[at];
    for (int i = 0; name[i] != 0; ++i) nameBeside[at++] = name[i];
    nameBeside[at] = 0;
}

void BuildCopyName(const char* target, char* copyName) { BuildNameBeside(target, kCopyName, copyName); }

}  // namespace

// A file goes under another name only when it has one and nothing is open on it.
bool PlatformServices::BoundAndClosed(TextFile& file) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return false;
    }
    if (file.state != FileState::Closed) {
        Fail(kAccessDenied);
        return false;
    }
    return true;
}

void PlatformServices::ReplaceTarget(TextFile& file, const Text& target) {
    if (!BoundAndClosed(file)) return;
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    bool named = CopyToZ(file.name, from);
    named = ResolveTarget(target, to) && named;
    int32_t result = !named                              ? kFileNotFound
                     : binding_.Facts().ReplacesInOneStep ? ReplaceInOneStep(from, to)
                                                          : ReplaceInTwoSteps(file, from, to, true);
    GiveBackReservedCopy();
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = target;
}

void PlatformServices::Discard(TextFile& file) {
    GiveBackReservedCopy();
    EraseFile(file);
}

// Its own name, not where a link there leads: the run's own files never lead elsewhere,
// and take nothing of a file that stood there before.
void PlatformServices::KeepAs(TextFile& file, const Text& name) {
    GiveBackReservedCopy();
    if (!BoundAndClosed(file)) return;
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    bool named = CopyToZ(file.name, from);
    named = CopyToZ(name, to) && named;
    int32_t result = !named                              ? kFileNotFound
                     : binding_.Facts().ReplacesInOneStep ? binding_.RenameOver(from, to)
                                                          : ReplaceInTwoSteps(file, from, to, false);
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = name;
}

// One rename where the system can do it. Across file systems the content is first
// copied beside the target and put on disk, so the step that replaces the target is
// still a rename within one file system; the source goes only once that step is done,
// and a source that will not go is left behind: the replace itself has succeeded.
int32_t PlatformServices::ReplaceInOneStep(const char* from, const char* to) {
    int32_t result = binding_.ReplaceName(from, to);
    if (result != kNotSameDevice) return result;
    char copyName[kTextCapacity + sizeof kCopyName];
    result = CopyFileBeside(from, to, copyName);
    if (result == kNoError) result = binding_.ReplaceName(copyName, to);
    if (result != kNoError) {
        binding_.EraseName(copyName);
        return result;
    }
    binding_.EraseName(from);
    return kNoError;
}

// Where a rename cannot replace, the new content first lies whole on the target's own
// drive: the file itself when it lies beside the target, else a copy beside it. Only
// then does the target go, and the rename right after it stays within one drive. Should
// that rename still fail, the new content stays whole under the name it has (the file's
// own, or the copy's), the failure ends the run, and nothing is erased after it.
int32_t PlatformServices::ReplaceInTwoSteps(const TextFile& file, const char* from, const char* to, bool standsIn) {
    char copyName[kTextCapacity + sizeof kCopyName];
    const char* whole = from;
    if (!InOneFolder(from, to)) {
        int32_t copied = CopyFileBeside(from, to, copyName);
        if (copied != kNoError) {
            binding_.EraseName(copyName);
            return copied;
        }
        whole = copyName;
    }
    // Nothing that is not the run's whole new content takes the target's place: a hatch
    // program may have erased the file, or put another under its name. These systems know
    // a file by its name alone, so it is told by the length the run wrote.
    FileStamp now;
    int32_t result = StampOfNamed(whole, now);
    if (result == kNoError && now.Size != file.start) result = kFileNotFound;
    bool readOnly = false;
    if (result == kNoError) result = ClearReadOnly(to, readOnly);
    if (result == kNoError) {
        result = binding_.EraseName(to);
        if (result == kFileNotFound) result = kNoError;  // no target yet
    }
    if (result != kNoError) {
        if (readOnly) binding_.SetReadOnly(to, true);
        if (whole != from) binding_.EraseName(copyName);
        return result;
    }
    result = binding_.RenameFile(whole, to);
    if (result != kNoError) return result;
    if (readOnly && standsIn) result = binding_.SetReadOnly(to, true);
    if (whole != from) binding_.EraseName(from);
    return result;
}

// A system that will not erase a read-only file has the attribute cleared first; the
// new file gets it again, so a read-only configuration stays read-only.
int32_t PlatformServices::ClearReadOnly(const char* name, bool& readOnly) {
    readOnly = false;
    int32_t result = binding_.ReadOnlyOf(name, readOnly);
    if (result == kFileNotFound) return kNoError;  // nothing to erase
    if (result == kNoError && readOnly) result = binding_.SetReadOnly(name, false);
    return result;
}

int32_t PlatformServices::CopyFileBeside(const char* from, const char* target, char* copyName) {
    BuildCopyName(target, copyName);
    FileHandle source = 0;
    FileHandle copy = 0;
    int32_t result = binding_.OpenFile(from, OpenMode::Read, source);
    if (result != kNoError) return result;
    bool reserved = copyReserved_ && !copyLost_ && EqualZ(copyName, reservedCopyName_);
    copyReserved_ = copyReserved_ && !reserved;
    int64_t start = 0;
    result = reserved ? binding_.SeekFile(reservedCopy_, 0, SeekFrom::Start, start)
                      : binding_.CreateOwnFile(copyName, target, copy);
    if (reserved) copy = reservedCopy_;
    if (result != kNoError) {
        if (reserved) binding_.CloseHandle(copy);
        binding_.CloseHandle(source);
        return result;
    }
    uint8_t block[kTextFileBufferSize];
    for (;;) {
        uint32_t got = 0;
        result = binding_.ReadBytes(source, block, sizeof block, got);
        if (result != kNoError || got == 0) break;
        uint32_t written = 0;
        if (binding_.WriteBytes(copy, block, got, written) != kNoError || written < got) result = kWriteFault;
        if (result != kNoError) break;
    }
    if (result == kNoError && reserved) result = binding_.TruncateAtPosition(copy);
    if (result == kNoError) result = binding_.SyncToDisk(copy);
    int32_t closeSource = binding_.CloseHandle(source);
    int32_t closeCopy = binding_.CloseHandle(copy);
    if (result == kNoError) result = closeCopy;
    if (result == kNoError) result = closeSource;
    return result;
}

// A target that is a symbolic link is replaced where it leads, so that the link stays.
bool PlatformServices::ResolveTarget(const Text& target, char* realTarget) {
    char name[kTextCapacity + 1];
    if (!CopyToZ(target, name)) return false;
    return CopyToZ(binding_.LinkTarget(name), realTarget);
}

void PlatformServices::ProbeReplace(const Text& target) {
    char to[kTextCapacity + 1];
    char copyName[kTextCapacity + sizeof kCopyName];
    if (!ResolveTarget(target, to)) {
        Fail(kFileNotFound);
        return;
    }
    BuildCopyName(to, copyName);
    FileHandle copy = 0;
    int32_t result = binding_.CreateOwnFile(copyName, to, copy);
    if (result == kNoError) {
        int32_t closed = binding_.CloseHandle(copy);
        int32_t erased = binding_.EraseName(copyName);
        result = closed != kNoError ? closed : erased;
    }
    // The two-step replace of a read-only target clears the attribute and sets it again.
    bool readOnly = false;
    if (result == kNoError && !binding_.Facts().ReplacesInOneStep) result = ClearReadOnly(to, readOnly);
    if (result == kNoError && readOnly) result = binding_.SetReadOnly(to, true);
    if (result != kNoError) Fail(result);
}

void PlatformServices::ReserveRoom(TextFile& file, const Text& target, uint64_t bytes) {
    if (file.state != FileState::Writing) {
        Fail(file.state == FileState::Closed ? kFileNotOpen : kNotOpenForWriting);
        return;
    }
    if (!FlushBuffer(file)) return;
    int32_t result = binding_.ReserveRoom(file.handle, bytes);
    // Cut back to its length when closed, also after a reservation that took part.
    file.roomReserved = true;
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    bool named = CopyToZ(file.name, from);
    named = ResolveTarget(target, to) && named;
    if (result == kNoError && !named) result = kFileNotFound;
    if (result == kNoError && !InOneFolder(from, to)) result = ReserveCopyBeside(to, bytes);
    if (result != kNoError) Fail(result);
}

int32_t PlatformServices::ReserveCopyBeside(const char* target, uint64_t bytes) {
    GiveBackReservedCopy();
    BuildCopyName(target, reservedCopyName_);
    FileHandle copy = 0;
    int32_t result = binding_.CreateOwnFile(reservedCopyName_, target, copy);
    if (result != kNoError) return result;
    reservedCopy_ = copy;
    copyReserved_ = true;
    result = binding_.ReserveRoom(copy, bytes);
    if (result != kNoError) GiveBackReservedCopy();
    return result;
}

// A copy that was not there after a child is not the run's any more: its name is left,
// as it is when the copy is let go of without `erase` (another file may have it now).
void PlatformServices::GiveBackReservedCopy(bool erase) {
    if (!copyReserved_) return;
    copyReserved_ = false;
    bool held = !copyLost_;
    copyLost_ = false;
    if (!held) return;
    binding_.CloseHandle(reservedCopy_);
    if (erase) binding_.EraseName(reservedCopyName_);
}

void PlatformServices::StampOfFile(TextFile& file, FileStamp& stamp) {
    if (file.state == FileState::Closed) {
        Fail(kFileNotOpen);
        return;
    }
    int32_t result = binding_.StampOf(file.handle, stamp);
    if (result != kNoError) Fail(result);
}

void PlatformServices::StampOfName(const Text& name, FileStamp& stamp) {
    char zeroTerminated[kTextCapacity + 1];
    int32_t result = CopyToZ(name, zeroTerminated) ? StampOfNamed(zeroTerminated, stamp) : kFileNotFound;
    if (result != kNoError) Fail(result);
}

// Through an open of its own, so that the name is read as a run would open it.
int32_t PlatformServices::StampOfNamed(const char* name, FileStamp& stamp) {
    FileHandle handle = 0;
    int32_t result = binding_.OpenFile(name, OpenMode::Read, handle);
    if (result != kNoError) return result;
    result = binding_.StampOf(handle, stamp);
    int32_t closed = binding_.CloseHandle(handle);
    return result != kNoError ? result : closed;
}

Text PlatformServices::ReplacementCopyName(const Text& target) { return NameBeside(target, kCopyName); }

// A name too long for a text names no file of the run: the empty text.
Text PlatformServices::NameBeside(const Text& target, const char* name) {
    char to[kTextCapacity + 1];
    char nameBeside[kTextCapacity + 16];
    if (!ResolveTarget(target, to)) return Text();
    BuildNameBeside(to, name, nameBeside);
    int length = 0;
    while (nameBeside[length] != 0) ++length;
    return length <= kTextCapacity ? Text(nameBeside) : Text();
}

Text PlatformServices::NameBesideAsWritten(const Text& target, const char* name) {
    char written[kTextCapacity + 1];
    char nameBeside[kTextCapacity + 16];
    CopyToZ(target, written);
    BuildNameBeside(written, name, nameBeside);
    return Text(nameBeside);
}
