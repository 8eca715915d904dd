#include "hatching/skip_list.h"

#include "config/line_words.h"
#include "hatching/area_line.h"

namespace {

// Where RestOfLine of the line begins, found in place: the lookup looks at every SKIP
// line of the section.
int RestAt(const Text& line) {
    int at = 0;
    while (at < line.length && line[at] == ' ') ++at;
    int blank = FindByte(line, ' ', at);
    if (blank < 0) return at;  // a one-word line is its own rest
    at = blank;
    while (at < line.length && line[at] == ' ') ++at;
    return at;
}

// Whether the upper-cased rest of a SKIP line equals the upper-cased name.
bool NamesEntry(const Text& line, const Text& name) {
    int at = RestAt(line);
    if (line.length - at != name.length) return false;
    for (int i = 0; i < name.length; ++i) {
        if (UpperByte(line[at + i]) != UpperByte(name[i])) return false;
    }
    return true;
}

void SkipSection(PlatformServices& platform, TextFile& config) {
    while (!platform.AtEndOfFileChecked(config)) {
        if (IsEndLine(platform.ReadLineChecked(config))) return;
    }
}

// Opens the configuration and reads it up to the lines of the current section; false
// when it holds none. Sections are counted the way the pass meets them: an AREA line
// inside a section that lacks its end line starts no section of its own.
bool OpenCurrentSection(RunState& run, TextFile& config) {
    PlatformServices& platform = run.platform;
    platform.BindFile(config, run.Config.ConfigFileName);
    platform.OpenForReading(config);
    platform.CheckIoStatus();
    int32_t section = 0;
    while (!platform.AtEndOfFileChecked(config)) {
        Text line = platform.ReadLineChecked(config);
        if (!FirstWordIs(line, "AREA")) continue;
        ++section;
        if (SectionEndsAtAreaLine(ReadAreaLine(UpperText(RestOfLine(line))))) continue;
        if (section == run.AreaOrdinal) return true;
        SkipSection(platform, config);
    }
    return false;
}

// The next SKIP line of the section; false at its end line or the end of the file. A
// SKIP line longer than 255 bytes names nothing: its first 255 could name another entry.
bool NextSkipLine(PlatformServices& platform, TextFile& config, Text& line) {
    while (!platform.AtEndOfFileChecked(config)) {
        line = platform.ReadLineChecked(config);
        if (IsEndLine(line)) return false;
        if (FirstWordIs(line, "SKIP") && !config.lineCut) return true;
    }
    return false;
}

// A name as the index compares it: its bytes upper-cased, taken in place so that no
// text is copied (the lookup runs deep in the scan, where DOS has little stack).
struct Key {
    const uint8_t* bytes;
    int length;
    bool upperCased;  // as the index stores names
};

Key KeyOf(const uint8_t* stored) { return Key{stored + 1, stored[0], true}; }

uint8_t KeyByte(const Key& key, int i) {
    return key.upperCased ? key.bytes[i] : static_cast<uint8_t>(UpperByte(static_cast<char>(key.bytes[i])));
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

// The slot that holds the name, or the free slot where it belongs.
uint32_t SlotFor(const SkipIndex& index, const Key& key) {
    uint32_t slot = HashOf(key) & index.slotMask;
    while (index.slots[slot] != 0 && !SameName(index.names + index.slots[slot] - 1, key)) {
        slot = (slot + 1) & index.slotMask;
    }
    return slot;
}

// Copies the upper-cased rest of every SKIP line of the section into the area, each
// name a length byte and its bytes; false when they do not all fit.
bool ReadSkipNames(RunState& run, uint8_t* area, uint32_t size, uint32_t& used, uint32_t& count) {
    TextFile config;
    bool fits = true;
    used = 0;
    count = 0;
    if (OpenCurrentSection(run, config)) {
        Text line;
        while (fits && NextSkipLine(run.platform, config, line)) {
            int at = RestAt(line);
            uint32_t length = static_cast<uint32_t>(line.length - at);
            fits = size - used > length;
            if (!fits) break;
            area[used] = static_cast<uint8_t>(length);
            for (uint32_t i = 0; i < length; ++i) area[used + 1 + i] = static_cast<uint8_t>(UpperByte(line[at + i]));
            used += 1 + length;
            ++count;
        }
    }
    run.platform.CloseFileChecked(config);
    return fits;
}

// Size and time of the configuration; both 0 when it is missing.
void Stamp(RunState& run, uint64_t& size, uint32_t& time) {
    DirEntry entry;
    run.platform.SearchFirst(run.Config.ConfigFileName, kMaskEveryEntry, entry);
    bool found = run.platform.LastSystemError() == 0;
    size = found ? entry.Size : 0;
    time = found ? entry.PackedTime : 0;
}

// The names read, then a table of at least twice as many slots behind them, so that a
// lookup probes about one slot; false when the table does not fit.
bool BuildIndex(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    Stamp(run, index.size, index.time);
    uint32_t size = 0;
    uint8_t* area = run.platform.ScratchArea(size);
    uint32_t used = 0;
    uint32_t count = 0;
    if (!ReadSkipNames(run, area, size, used, count)) return false;
    index.names = area;
    if (count == 0) return true;
    uint32_t pad = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(area + used)) & 3u;
    uint32_t slotCount = 1;
    while (slotCount < 2 * count) slotCount *= 2;
    if (size - used < pad || (size - used - pad) / 4 < slotCount) return false;
    uint32_t* slots = reinterpret_cast<uint32_t*>(area + used + pad);
    for (uint32_t i = 0; i < slotCount; ++i) slots[i] = 0;
    index.slots = slots;
    index.slotMask = slotCount - 1;
    for (uint32_t offset = 0; offset < used; offset += 1u + area[offset]) {
        uint32_t slot = SlotFor(index, KeyOf(area + offset));
        if (slots[slot] == 0) slots[slot] = offset + 1;  // a name listed twice is kept once
    }
    return true;
}

// After a program start: an erased or unreadable configuration ends the run as the
// lookup's open always did; a changed one is to be read again.
bool StillAsIndexed(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    uint64_t size = 0;
    uint32_t time = 0;
    Stamp(run, size, time);
    if (size != index.size || time != index.time) return false;
    TextFile config;
    run.platform.BindFile(config, run.Config.ConfigFileName);
    run.platform.OpenForReading(config);
    run.platform.CheckIoStatus();
    run.platform.CloseFileChecked(config);
    return true;
}

}  // namespace

bool SkipListAllows(RunState& run, SkipIndex& index, const Text& name) {
    if (index.form == SkipIndex::Form::Indexed && index.programStarts != run.platform.ProgramStarts() &&
        !StillAsIndexed(run, index)) {
        index.form = SkipIndex::Form::Unread;
    }
    if (index.form == SkipIndex::Form::Unread) {
        index = SkipIndex();
        index.form = BuildIndex(run, index) ? SkipIndex::Form::Indexed : SkipIndex::Form::Streaming;
    }
    if (index.form == SkipIndex::Form::Streaming) return StreamingSkipListAllows(run, name);
    if (index.slots == nullptr) return true;
    return index.slots[SlotFor(index, Key{reinterpret_cast<const uint8_t*>(name.bytes), name.length, false})] == 0;
}

bool StreamingSkipListAllows(RunState& run, const Text& name) {
    TextFile config;
    bool skipped = false;
    if (OpenCurrentSection(run, config)) {
        Text line;
        while (!skipped && NextSkipLine(run.platform, config, line)) skipped = NamesEntry(line, name);
    }
    run.platform.CloseFileChecked(config);
    return !skipped;
}
