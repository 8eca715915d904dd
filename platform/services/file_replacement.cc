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

// The copy goes into the target's own directory, so that putting it in place is one
// rename within one file system.
void BuildCopyName(const char* target, char* copyName) {
    int directoryEnd = DirectoryPartLength(target);
    int at = 0;
    for (; at < directoryEnd; ++at) copyName[at] = target[at];
    for (int i = 0; kCopyName[i] != 0; ++i) copyName[at++] = kCopyName[i];
    copyName[at] = 0;
}

}  // namespace

void PlatformServices::ReplaceTarget(TextFile& file, const Text& target) {
    if (!file.bound) {
        Fail(kFileNotBound);
        return;
    }
    if (file.state != FileState::Closed) {
        Fail(kAccessDenied);
        return;
    }
    char from[kTextCapacity + 1];
    char to[kTextCapacity + 1];
    bool named = CopyToZ(file.name, from);
    named = ResolveTarget(target, to) && named;
    int32_t result = !named                              ? kFileNotFound
                     : binding_.Facts().ReplacesInOneStep ? ReplaceInOneStep(from, to)
                                                          : ReplaceInTwoSteps(from, to);
    if (result != kNoError) {
        Fail(result);
        return;
    }
    file.name = target;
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
int32_t PlatformServices::ReplaceInTwoSteps(const char* from, const char* to) {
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
    int32_t result = binding_.EraseName(to);
    if (result != kNoError && result != kFileNotFound) {
        if (whole != from) binding_.EraseName(copyName);
        return result;
    }
    result = binding_.RenameFile(whole, to);
    if (result != kNoError) return result;
    if (whole != from) binding_.EraseName(from);
    return kNoError;
}

int32_t PlatformServices::CopyFileBeside(const char* from, const char* target, char* copyName) {
    BuildCopyName(target, copyName);
    FileHandle source = 0;
    FileHandle copy = 0;
    int32_t result = binding_.OpenFile(from, OpenMode::Read, source);
    if (result != kNoError) return result;
    result = binding_.OpenFile(copyName, OpenMode::CreateEmpty, copy);
    if (result != kNoError) {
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
    int32_t result = binding_.OpenFile(copyName, OpenMode::CreateEmpty, copy);
    if (result == kNoError) {
        int32_t closed = binding_.CloseHandle(copy);
        int32_t erased = binding_.EraseName(copyName);
        result = closed != kNoError ? closed : erased;
    }
    if (result != kNoError) Fail(result);
}

Text PlatformServices::ReplacementCopyName(const Text& target) {
    char to[kTextCapacity + 1];
    char copyName[kTextCapacity + sizeof kCopyName];
    if (!ResolveTarget(target, to)) return Text();
    BuildCopyName(to, copyName);
    return Text(copyName);
}
