// The one rule for text files open to append, on every system: at most kMostAppending
// at once, each with its name kept zero-terminated for AppendBytes, which every write to
// it goes through. One more open to append fails with status 4 (too many open files)
// before the system sees it.

#include "platform/services/platform_services.h"

bool PlatformServices::HasRoomToAppend() const {
    for (const AppendingFile& each : appending_) {
        if (each.file == nullptr) return true;
    }
    return false;
}

void PlatformServices::StartAppending(const TextFile& file, const char* name) {
    for (AppendingFile& each : appending_) {
        if (each.file != nullptr) continue;
        each.file = &file;
        for (int i = 0; (each.name[i] = name[i]) != 0; ++i) {
        }
        return;
    }
}

const char* PlatformServices::AppendingName(const TextFile& file) const {
    for (const AppendingFile& each : appending_) {
        if (each.file == &file) return each.name;
    }
    return nullptr;
}

void PlatformServices::StopAppending(const TextFile& file) {
    for (AppendingFile& each : appending_) {
        if (each.file == &file) each.file = nullptr;
    }
}
