// What a child program may do to the run's files: erase them, put other files in their
// place, or write them anew there. Every file is set aside around the child (closed and
// opened again where the system must hold none open, else its length noted and checked);
// after each hatch program the logic asks whether the files the run made are still the
// files under their names, and where the system lets it, writes its work file out again
// from the handle it still holds.

#include "platform/services/platform_services.h"

// Before the child every file is set aside, where it stands and its length noted; a
// device is no file that a child could erase. After it each goes on where it stood. A
// file whose place could not be told, or one the run reads (the configuration) that is
// gone, cannot be read or written on: the failure ends the run right after the child. A
// file the run made that is gone, or holds another length, is left closed for
// StillUnderItsName to tell; the log may have grown by what the child appended.
void PlatformServices::SetFilesAside(bool after) {
    for (TextFile* file : openFiles_) {
        if (file == nullptr || file->device) continue;
        if (!after) {
            int32_t result = binding_.SetAside(file->handle, file->aside);
            if (result != kNoError) Fail(result);
            continue;
        }
        char name[kTextCapacity + 1];
        CopyToZ(file->name, name);  // it was opened by this name
        bool writing = file->state == FileState::Writing;
        bool made = writing && !Appends(file);
        if (binding_.TakeBack(file->handle, name, writing, made, file->aside) == kNoError) continue;
        Forget(*file);
        file->state = FileState::Closed;
        if (!writing) Fail(kFileNotFound);
    }
    if (!copyReserved_ || copyLost_) return;
    if (!after) {
        int32_t result = binding_.SetAside(reservedCopy_, copyAside_);
        if (result != kNoError) Fail(result);
    } else {
        copyLost_ = binding_.TakeBack(reservedCopy_, reservedCopyName_, true, true, copyAside_) != kNoError;
    }
}

bool PlatformServices::StillUnderItsName(TextFile& file) {
    char name[kTextCapacity + 1];
    return file.state != FileState::Closed && CopyToZ(file.name, name) && binding_.StillNamed(file.handle, name);
}

bool PlatformServices::HeldCopyStillThere() {
    if (!copyReserved_ || (!copyLost_ && binding_.StillNamed(reservedCopy_, reservedCopyName_))) return true;
    GiveBackReservedCopy(false);
    return false;
}

// What is buffered goes to the old file first, so that the new one takes all of it.
void PlatformServices::WriteOutAgain(TextFile& file) {
    char name[kTextCapacity + 1];
    int32_t result = file.state == FileState::Writing && CopyToZ(file.name, name) ? kNoError : kFileNotFound;
    if (result == kNoError && !FlushBuffer(file)) return;
    if (result == kNoError) result = binding_.WriteOutAgain(file.handle, name, file.start);
    if (result != kNoError) Fail(result);
}
