#include "hatching/skip_list.h"

#include "config/line_words.h"
#include "hatching/area_processor.h"
#include "hatching/skip_section.h"

namespace {

// A name as Places hashes it: its bytes upper-cased, taken in place so that no text is
// copied (the lookup runs deep in the scan, where DOS has little stack).
struct Key {
    const char* bytes;
    int length;
};

Key KeyOfName(const Text& name) { return Key{name.bytes, name.length}; }

Key KeyOfLine(const Text& line) {
    int at = SkipNameAt(line);
    return Key{line.bytes + at, line.length - at};
}

uint32_t HashOf(const Key& key) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < key.length; ++i) hash = (hash ^ static_cast<uint8_t>(UpperCp866(key.bytes[i]))) * 16777619u;
    return hash;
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

// ---- Reading the section's names.

// The names of every SKIP line of the section, and their count: read on from where the
// pass stands when it holds the names above and the configuration under its name is the
// file it reads (the stamp it was opened with), else read from the section's start.
// Read on, lines that the pass would only keep as they are let it go on at the end line
// after the scan. Leaves the configuration open as run.SkipFile.
void ReadSkipNames(RunState& run, SkipIndex& index) {
    PlatformServices& platform = run.platform;
    TextFile& file = run.SkipFile;
    SectionNames& names = index.names;
    bool readOn = names.held && SameStamp(index.stamp, run.ConfigStamp);
    if (readOn) {
        OpenConfigurationAgain(run, file);
        platform.ReadFrom(file, platform.NextLineStart(run.ConfigFile), true);
        platform.CheckIoStatus();
    } else {
        names.count = 0;
        names.keptUpTo = 0;  // a read from the start goes past the pass's lines
        if (!OpenCurrentSection(run, file)) return;
    }
    bool keptAsTheyAre = readOn;
    Text line;
    while (platform.NextLineChecked(file, line)) {
        if (IsEndLine(line)) {
            uint64_t end = platform.LastLineStart(file);
            if (keptAsTheyAre && end <= 0xFFFFFFFFu) names.keptUpTo = static_cast<uint32_t>(end);
            return;
        }
        bool skip = FirstWordIs(line, "SKIP");
        if (skip && !file.lineCut) NoteSkipLine(run, names, line);
        keptAsTheyAre = keptAsTheyAre && KeptAsItIs(file, line, skip);
    }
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

// A section without names needs no table, on every system.
void BuildIndex(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    index.stamp = ConfigurationStamp(run);  // before the read: a change during it is seen next time
    ReadSkipNames(run, index);
    SectionNames& names = index.names;
    const NameKeeping* keeper = run.platform.NameKeeper();
    if (names.count == 0 || (names.held && keeper->Index(names.table))) {
        index.form = SkipIndex::Form::Names;
        return;
    }
    index.form = IndexPlaces(run, index, names.count) ? SkipIndex::Form::Places : SkipIndex::Form::TooMany;
}

// After a program start: an erased or unreadable configuration ends the run as the
// lookup's open always did; a changed one is to be read again.
bool StillAsIndexed(RunState& run, SkipIndex& index) {
    index.programStarts = run.platform.ProgramStarts();
    if (!SameStamp(ConfigurationStamp(run), index.stamp)) return false;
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

// A system without a keeper holds no names: the index files their places.
void NoteSkipLine(RunState& run, SectionNames& names, const Text& line) {
    PlatformServices& platform = run.platform;
    const NameKeeping* keeper = platform.NameKeeper();
    if (names.count++ == 0) {
        names.held = keeper != nullptr;
        uint32_t size = 0;
        uint8_t* area = platform.ScratchArea(size);
        if (names.held) keeper->Start(names.table, area, size);
    }
    if (!names.held) return;
    int at = SkipNameAt(line);
    names.held = keeper->Add(names.table, line.bytes + at, line.length - at);
}

bool PrepareSkipIndex(RunState& run, SkipIndex& index) {
    if (Indexed(index) && index.programStarts != run.platform.ProgramStarts() && !StillAsIndexed(run, index)) {
        EndSkipIndex(run, index);
    }
    if (index.form == SkipIndex::Form::Unread) BuildIndex(run, index);
    return index.form != SkipIndex::Form::TooMany;
}

bool SkipListAllows(RunState& run, SkipIndex& index, const Text& name) {
    if (index.form == SkipIndex::Form::Places) return !PlacesName(run, index, name);
    const SectionNames& names = index.names;
    return names.count == 0 || !run.platform.NameKeeper()->Holds(names.table, name.bytes, name.length);
}

// The section's names have the scan's names now: a later scan of the section, or a
// rebuild within this one, reads the section again.
void EndSkipIndex(RunState& run, SkipIndex& index) {
    if (index.form != SkipIndex::Form::Unread) run.platform.CloseFileChecked(run.SkipFile);
    run.platform.ReleaseIndexWords();
    index.names.held = false;
    index.form = SkipIndex::Form::Unread;
}
