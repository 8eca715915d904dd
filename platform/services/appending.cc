// The one rule for text files open to append, on every system: at most kMostAppending
// at once, and every write to one goes through AppendBytes with the name it was opened
// by, which the text file holds. One more open to append fails with status 4 (too many
// open files) before the system sees it.

#include "platform/services/platform_services.h"

bool PlatformServices::HasRoomToAppend() const { return Appends(nullptr); }  // a free slot

void PlatformServices::StartAppending(const TextFile& file) {
    for (const TextFile*& each : appending_) {
        if (each != nullptr) continue;
        each = &file;
        return;
    }
}

bool PlatformServices::Appends(const TextFile* file) const {
    for (const TextFile* each : appending_) {
        if (each == file) return true;
    }
    return false;
}

void PlatformServices::StopAppending(const TextFile& file) {
    for (const TextFile*& each : appending_) {
        if (each == &file) each = nullptr;
    }
}

// The text file's name, whole when the file was opened by it: only a rename, which
// follows the file, gives an open file another.
int32_t PlatformServices::AppendOut(TextFile& file, uint32_t& written) {
    char name[kTextCapacity + 1];
    CopyToZ(file.name, name);
    return binding_.AppendBytes(file.handle, name, file.buffer, file.count, written);
}
