// What a child program may do to the run's files: erase them, or put other files in
// their place. Where the system must hold no file open meanwhile, every file is set aside
// around the child and opened again after it; after each hatch program the logic asks
// whether the files the run made are still the files under their names, and where the
// system lets it, writes its work file out again from the handle it still holds.

#include "platform/services/platform_services.h"

// A device is no file that a child could erase. A file whose place cannot be told is
// not read or written again: the failure ends the run at its next checked step.
void PlatformServices::SetAsideFiles() {
    for (TextFile* file : openFiles_) {
        if (file != nullptr && !file->device) SetAside(file->handle, file->aside);
    }
    if (copyReserved_ && !copyLost_) SetAside(reservedCopy_, copyAside_);
}

void PlatformServices::SetAside(FileHandle handle, SystemBinding::AsideFile& aside) {
    int32_t result = binding_.SetAside(handle, aside);
    if (result != kNoError) Fail(result);
}

// Each file goes on where it stood. A file the run reads (the configuration) that is
// gone cannot be read on: the failure ends the run at its next checked step. A file the
// run made that is gone, or holds another length, is left closed for StillUnderItsName
// to tell; the log may have grown by what the child appended.
void PlatformServices::TakeBackFiles() {
    for (TextFile* file : openFiles_) {
        if (file == nullptr || file->device) continue;
        char name[kTextCapacity + 1];
        CopyToZ(file->name, name);  // it was opened by this name
        bool writing = file->state == FileState::Writing;
        bool made = writing && AppendingName(*file) == nullptr;
        if (binding_.TakeBack(file->handle, name, writing, made, file->aside) == kNoError) continue;
        Forget(*file);
        file->state = FileState::Closed;
        if (!writing) Fail(kFileNotFound);
    }
    if (copyReserved_ && !copyLost_) {
        copyLost_ = binding_.TakeBack(reservedCopy_, reservedCopyName_, true, true, copyAside_) != kNoError;
    }
}

bool PlatformServices::StillUnderItsName(TextFile& file) {
    char name[kTextCapacity + 1];
    return file.state != FileState::Closed && CopyToZ(file.name, name) && binding_.StillNamed(file.handle, name);
}

bool PlatformServices::HeldCopyStillThere() {
    if (!copyReserved_ || (!copyLost_ && binding_.StillNamed(reservedCopy_, reservedCopyName_))) return true;
    LetGoOfHeldCopy();
    return false;
}

void PlatformServices::LetGoOfHeldCopy() {
    if (copyReserved_ && !copyLost_) binding_.CloseHandle(reservedCopy_);
    copyReserved_ = false;
    copyLost_ = false;
}

// What is buffered goes to the old file first, so that the new one takes all of it.
void PlatformServices::WriteOutAgain(TextFile& file) {
    char name[kTextCapacity + 1];
    int32_t result = file.state == FileState::Writing && CopyToZ(file.name, name) ? kNoError : kFileNotFound;
    if (result == kNoError && !FlushBuffer(file)) return;
    if (result == kNoError) result = binding_.WriteOutAgain(file.handle, name, file.written);
    if (result != kNoError) Fail(result);
}
