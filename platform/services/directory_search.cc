// The search of PlatformServices: the binding lists, the mask rule is applied here.

#include "platform/services/platform_services.h"

namespace {

constexpr uint16_t kMaskedAttributes = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;

// Read-only and archive never keep an entry out; the other four must be asked for.
bool PassesMask(uint8_t attributes, uint16_t mask) { return (attributes & kMaskedAttributes & ~mask) == 0; }

}  // namespace

DirEntry::~DirEntry() {
    if (search.open && binding != nullptr) binding->FindClose(search);
}

void PlatformServices::SearchFirst(const Text& pattern, uint16_t mask, DirEntry& entry, EntryFields fields) {
    if (entry.search.open) EndSearch(entry);
    entry.binding = &binding_;
    entry.mask = mask;
    entry.search.namesOnly = fields == EntryFields::NamesOnly;
    char zeroTerminated[kTextCapacity + 1];
    if (!CopyToZ(pattern, zeroTerminated)) {
        lastSystemError_ = kFileNotFound;  // no file has a zero byte in its name
        return;
    }
    RawEntry raw;
    int32_t result = binding_.FindFirst(zeroTerminated, entry.search, raw);
    NextMatchingEntry(entry, result, raw);
}

void PlatformServices::SearchNext(DirEntry& entry) {
    if (!entry.search.open) {
        lastSystemError_ = kNoMoreEntries;
        return;
    }
    RawEntry raw;
    int32_t result = entry.binding->FindNext(entry.search, raw);
    NextMatchingEntry(entry, result, raw);
}

bool PlatformServices::NextMatchingEntry(DirEntry& entry, int32_t result, RawEntry& raw) {
    while (result == kNoError && !PassesMask(raw.Attributes, entry.mask)) {
        result = entry.binding->FindNext(entry.search, raw);
    }
    lastSystemError_ = result;
    if (result != kNoError) {
        EndSearch(entry);
        return false;
    }
    entry.Name = raw.Name;
    entry.Size = raw.Size;
    entry.PackedTime = raw.PackedTime;
    entry.Attributes = raw.Attributes;
    return true;
}

void PlatformServices::EndSearch(DirEntry& entry) {
    if (entry.search.open && entry.binding != nullptr) entry.binding->FindClose(entry.search);
    entry.search.open = false;
}
