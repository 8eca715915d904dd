#include "hatching/skip_list.h"

#include "config/line_words.h"
#include "hatching/skip_section.h"

namespace {

// A name as the index compares it: its bytes upper-cased, taken in place so that no
// text is copied (the lookup runs deep in the scan, where DOS has little stack).
struct Key {
    const uint8_t* bytes;
    int length;
    bool upperCased;  // as the index stores names
};

Key KeyOf(const uint8_t* stored) { return Key{stored + 1, stored[0], true}; }

Key KeyOfName(const Text& name) { return Key{reinterpret_cast<const uint8_t*>(name.bytes), name.length, false}; }

Key KeyOfLine(const Text& line) {
    int at = SkipNameAt(line);
    return Key{reinterpret_cast<const uint8_t*>(line.bytes) + at, line.length - at, false};
}

uint8_t KeyByte(const Key& key, int i) {
    return key.upperCased ? key.bytes[i] : static_cast<uint8_t>(UpperCp866(static_cast<char>(key.bytes[i])));
}

uint32_t HashOf(const Key& key) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < key.length; ++i) hash = (hash ^ KeyByte(key, i)) * 16777619u;
    return hash;
}

bool SameName(const uint8_t* stored, const Key& key) {
    if (stored[0] != key.length) return false;
    for (int i = 0; i < key.length; ++i) {
        if (stored[1 + i] != KeyByte(key, i)) return false;
    }
    return true;
}

// At least twice as many slots as names, so that a lookup probes about one slot.
uint32_t SlotCountFor(uint32_t names) {
    uint32_t slots = 1;
    while (slots < 2 * names) slots *= 2;
    return slots;
}

// The configuration's stamp now. One that cannot be taken ends the run, as the lookup's
// open of an erased or unreadable configuration always did.
__attribute__((noinline)) FileStamp ConfigurationStamp(RunState& run) {
    FileStamp stamp;
    run.platform.StampOfName(run.Config.ConfigFileName, stamp);
    run.platform.CheckIoStatus();
    return stamp;
}

// Whether two stamps are alike, compared byte by byte: in a few bytes of ORVANE.COM.
bool SameBytes(const FileStamp& a, const FileStamp& b) {
    const uint8_t* x = reinterpret_cast<const uint8_t*>(&a);
    const uint8_t* y = reinterpret_cast<const uint8_t*>(&b);
    for (unsigned i = 0; i < sizeof(FileStamp); ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

// ---- Names: the names themselves in the scratch area.

struct SectionNames {
    uint32_t count = 0;  // SKIP lines of the section
    uint32_t used = 0;   // bytes of the area they take
    bool held = true;    // whether they all fit
};

// Copies the upper-cased name of every SKIP line of the section into the area while they
// fit, each a length byte and its bytes, and counts them all. Leaves the configuration
// open as run.SkipFile.
SectionNames ReadSkipNames(RunState& run, uint8_t* area, uint32_t size) {
    SectionNames names;
    if (!OpenCurrentSection(run, run.SkipFile)) return names;
    Text line;
    while (NextSkipLine(run.platform, run.SkipFile, line)) {
        ++names.count;
        int at = SkipNameAt(line);
        uint32_t length = static_cast<uint32_t>(line.length - at);
        names.held = names.held && size - names.used > length;
        if (!names.held) continue;
        area[names.used] = static_cast<uint8_t>(length);
        for (uint32_t i = 0; i < length; ++i) area[names.used + 1 + i] = static_cast<uint8_t>(UpperCp866(line[at + i]));
        names.used += 1 + length;
    }
    return names;
}

// A slot of Names holds the top byte of its name's hash over 1 + where the name lies, so
// that a probe passes over the slot of another name without reading that name: a lookup
// reads one name at most.
constexpr uint32_t kPlaceBits = 0x00FFFFFFu;

uint32_t SlotValue(uint32_t hash, uint32_t offset) { return (hash & ~kPlaceBits) | (offset + 1); }

// The slot that holds the name, or the free slot where it belongs.
uint32_t NameSlotFor(const SkipIndex& index, const Key& key, uint32_t hash) {
    for (uint32_t slot = hash & index.slotMask;; slot = (slot + 1) & index.slotMask) {
        uint32_t value = index.slots[slot];
        if (value == 0) return slot;
        if (((value ^ hash) & ~kPlaceBits) == 0 && SameName(index.names + (value & kPlaceBits) - 1, key)) return slot;
    }
}

// The table of slots behind the names read; false when it does not fit.
bool IndexNames(SkipIndex& index, uint8_t* area, uint32_t size, const SectionNames& names) {
    index.names = area;
    if (names.count == 0) return true;
    uint32_t pad = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(area + names.used)) & 3u;
    uint32_t slotCount = SlotCountFor(names.count);
    if (size - names.used < pad || (size - names.used - pad) / 4 < slotCount) return false;
    uint32_t* slots = reinterpret_cast<uint32_t*>(area + names.used + pad);
    for (uint32_t i = 0; i < slotCount; ++i) slots[i] = 0;
    index.slots = slots;
    index.slotMask = slotCount - 1;
    for (uint32_t offset = 0; offset < names.used; offset += 1u + area[offset]) {
        uint32_t hash = HashOf(KeyOf(area + offset));
        uint32_t slot = NameSlotFor(index, KeyOf(area + offset), hash);
        if (slots[slot] == 0) slots[slot] = SlotValue(hash, offset);  // a name listed twice is kept once
    }
    return true;
}

// ---- Places: where each SKIP line begins, in index memory.

uint32_t HashWord(uint32_t slot) { return 2 * slot; }
uint32_t PlaceWord(uint32_t slot) { return 2 * slot + 1; }

// Reads the section a second time, now that its names are counted, and files the place
// of each SKIP line under its name's hash. False past the ceiling: more names than the
// binding's index memory holds, or a line beyond the 4 GiB a word can name.
bool IndexPlaces(RunState& run, SkipIndex& index, uint32_t count) {
    PlatformServices& platform = run.platform;
    uint32_t slotCount = SlotCountFor(count);
    if (count > (1u << 29) || !platform.HoldIndexWords(2 * slotCount)) return false;
    index.slotMask = slotCount - 1;
    platform.CloseFileChecked(run.SkipFile);
    if (!OpenCurrentSection(run, run.SkipFile)) return true;
    Text line;
    for (uint32_t filed = 0; NextSkipLine(platform, run.SkipFile, line); ++filed) {
        uint64_t place = platform.LastLineStart(run.SkipFile);
        // A configuration that grew since it was counted may fill the table.
        if (place >= 0xFFFFFFFFu || filed == index.slotMask) return false;
        uint32_t hash = HashOf(KeyOfLine(line));
        uint32_t slot = hash & index.slotMask;
        while (platform.IndexWord(PlaceWord(slot)) != 0) slot = (slot + 1) & index.slotMask;
        platform.SetIndexWord(HashWord(slot), hash);
        platform.SetIndexWord(PlaceWord(slot), static_cast<uint32_t>(place) + 1);
    }
    return true;
}

// Whether the SKIP line that begins there names the entry.
bool LineThereNames(RunState& run, uint32_t place, const Text& name) {
    PlatformServices& platform = run.platform;
    platform.ReadFrom(run.SkipFile, place);
    platform.CheckIoStatus();
    Text line = platform.ReadLineChecked(run.SkipFile);
    return FirstWordIs(line, "SKIP") && SkipLineNames(line, name);
}

bool PlacesName(RunState& run, const SkipIndex& index, const Text& name) {
    PlatformServices& platform = run.platform;
    uint32_t hash = HashOf(KeyOfName(name));
    for (uint32_t slot = hash & index.slotMask;; slot = (slot + 1) & index.slotMask) {
        uint32_t place = platform.IndexWord(PlaceWord(slot));
        if (place == 0) return false;
        if (platform.IndexWord(HashWord(slot)) == hash && LineThereNames(run, place - 1, name)) return true;
    }
}

// ---- Reading and reading again.

void BuildIndex(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    index.stamp = ConfigurationStamp(run);  // before the read: a change during it is seen next time
    uint32_t size = 0;
    uint8_t* area = run.platform.ScratchArea(size);
    if (size > kPlaceBits) size = kPlaceBits;  // what a slot can point into
    SectionNames names = ReadSkipNames(run, area, size);
    if (names.held && IndexNames(index, area, size, names)) {
        index.form = SkipIndex::Form::Names;
        return;
    }
    index.form = IndexPlaces(run, index, names.count) ? SkipIndex::Form::Places : SkipIndex::Form::TooMany;
}

// After a program start: an erased or unreadable configuration ends the run as the
// lookup's open always did; a changed one is to be read again.
bool StillAsIndexed(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    if (!SameBytes(ConfigurationStamp(run), index.stamp)) return false;
    PlatformServices& platform = run.platform;
    platform.CloseFileChecked(run.SkipFile);
    platform.OpenForReading(run.SkipFile);
    platform.CheckIoStatus();
    return true;
}

bool Indexed(const SkipIndex& index) {
    return index.form == SkipIndex::Form::Names || index.form == SkipIndex::Form::Places;
}

}  // namespace

bool PrepareSkipIndex(RunState& run, SkipIndex& index) {
    if (Indexed(index) && index.programStarts != run.platform.ProgramStarts() && !StillAsIndexed(run, index)) {
        EndSkipIndex(run, index);
    }
    if (index.form == SkipIndex::Form::Unread) BuildIndex(run, index);
    return index.form != SkipIndex::Form::TooMany;
}

bool SkipListAllows(RunState& run, SkipIndex& index, const Text& name) {
    if (index.form == SkipIndex::Form::Places) return !PlacesName(run, index, name);
    if (index.slots == nullptr) return true;
    Key key = KeyOfName(name);
    return index.slots[NameSlotFor(index, key, HashOf(key))] == 0;
}

void EndSkipIndex(RunState& run, SkipIndex& index) {
    if (index.form != SkipIndex::Form::Unread) run.platform.CloseFileChecked(run.SkipFile);
    run.platform.ReleaseIndexWords();
    index = SkipIndex();
}
