// Directory search: what FindFirst lists without a mask, what nothing found looks like,
// the mask rule of the shared layer over it, and two searches at once.

#include "conformance.h"
#include "platform/error_codes.h"
#include "platform/services/platform_services.h"

namespace {

// The names the cases look for are short: a listing keeps each cut to 15 bytes, so that
// two listings fit a DOS stack easily.
constexpr int kMostNames = 12;
// Room for 15 bytes and the closing zero that Find relies on.
constexpr int kNameBytes = 16;

// Holds its entries in fixed arrays that start as zeros. Since `count` may pass kMostNames, a loop
// over the arrays must stop at both limits.
struct Listing {
    char names[kMostNames][kNameBytes] = {};
    uint8_t attributes[kMostNames] = {};
    int count = 0;  // entries listed, also beyond those kept
    int32_t end = 0;  // what ended the search

    // Counts an entry even when there is no room to keep it: a 13th raises `count` to 13 and
    // leaves the arrays alone. A name of 17 bytes is kept as its first 15, and the zero behind
    // them is the one the array started with.
    void Add(const RawEntry& entry) {
        if (count < kMostNames) {
            int length = entry.Name.length < kNameBytes - 1 ? entry.Name.length : kNameBytes - 1;
            for (int i = 0; i < length; ++i) names[count][i] = entry.Name.bytes[i];
            attributes[count] = entry.Attributes;
        }
        ++count;
    }
    // Gives the index of the first kept entry with exactly this name, case included, or -1. The
    // index is always below kMostNames, so it fits `attributes` too.
    int Find(const char* name) const {
        for (int i = 0; i < count && i < kMostNames; ++i) {
            int at = 0;
            while (at < kNameBytes && names[i][at] == name[at] && name[at] != 0) ++at;
            // The bytes are equal here only if both names ended together. "ONE" against "ONE.TXT"
            // stops at index 3, zero against a dot, and is no match.
            if (at < kNameBytes && names[i][at] == name[at]) return i;
        }
        return -1;
    }
};

// Runs a whole search on a handle of its own, so it can be called while another search is open.
Listing ListAll(SystemBinding& binding, const char* pattern, bool namesOnly = false) {
    Listing listing;
    SearchHandle search;
    search.namesOnly = namesOnly;
    RawEntry entry;
    int32_t result = binding.FindFirst(pattern, search, entry);
    // The guard ends a search that never reports its end. `result` is then still kNoError, which
    // IsNothingFound turns down, so a case that checks `end` fails instead of hanging.
    for (int guard = 0; result == kNoError && guard < 1000; ++guard) {
        listing.Add(entry);
        result = binding.FindNext(search, entry);
    }
    if (search.open) binding.FindClose(search);
    listing.end = result;
    return listing;
}

// Either code will do, as a finished listing and a search without a match both mean that nothing
// more is there.
bool IsNothingFound(int32_t result) { return result == kFileNotFound || result == kNoMoreEntries; }

}  // namespace

void SearchListsNeitherDotNorDotDot(Check& check) {
    if (!MakeFile(check, check.InFolder("SUBDIR", "INSIDE.TXT"), "x")) return;
    const char* patterns[] = {"*.*", check.InFolder("SUBDIR", "*.*")};
    for (const char* pattern : patterns) {
        Listing listing = ListAll(check.binding, pattern);
        check.That(IsNothingFound(listing.end), "the listing ended with an error");
        check.That(listing.Find(".") < 0, "\".\" was listed");
        check.That(listing.Find("..") < 0, "\"..\" was listed");
    }
    // An exact count catches any extra entry, whatever its name, which the two lookups above would
    // miss.
    Listing inside = ListAll(check.binding, check.InFolder("SUBDIR", "*.*"));
    check.Equal(inside.count, 1, "entries listed in SUBDIR");
    check.That(inside.Find("INSIDE.TXT") == 0, "SUBDIR's one file was not listed");
    // Leaves SUBDIR empty again, as the search for nothing expects to find it.
    check.binding.EraseName(check.InFolder("SUBDIR", "INSIDE.TXT"));
}

// One handle serves all the calls, and each failed FindFirst must leave it closed. The last call
// depends on that: it asks for the next entry of a search that was never opened.
void SearchOfNothingGivesNoMoreOrNotFound(Check& check) {
    SystemBinding& binding = check.binding;
    SearchHandle search;
    RawEntry entry;
    check.That(IsNothingFound(binding.FindFirst("NOFILE.TXT", search, entry)), "a missing name");
    check.That(!search.open, "a search that found nothing is held open");
    check.That(IsNothingFound(binding.FindFirst(check.InFolder("SUBDIR", "*.*"), search, entry)),
               "an empty directory");
    check.That(!search.open, "a search of an empty directory is held open");
    // Here one exact code is required, so a missing directory can be told from an empty one.
    check.Equal(binding.FindFirst(check.InFolder("NODIR", "*.*"), search, entry), kPathNotFound,
                "a missing directory");
    check.That(!search.open, "a search of a missing directory is held open");
    check.Equal(binding.FindNext(search, entry), kNoMoreEntries, "the next entry of a search that is not open");
}

void NamedSearchGivesItsEntry(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "NAMED.TXT", "12345")) return;
    SearchHandle search;
    RawEntry entry;
    check.Equal(binding.FindFirst("NAMED.TXT", search, entry), 0, "search for a file by its name");
    check.That(Equals(entry.Name, "NAMED.TXT"), "the entry's name");
    check.Equal(static_cast<int64_t>(entry.Size), 5, "the entry's size");
    check.That((entry.Attributes & kAttrDirectory) == 0, "a file carries the directory bit");
    uint16_t year = binding.ReadClock().Date.Year;
    DateTimeParts written = UnpackDateTime(entry.PackedTime);
    // Last year passes as well, because the clock is read after the file was made: a file written
    // on 31 December and checked just after midnight is a year behind. A later year fails.
    check.That(written.Year + 1 >= year && written.Year <= year, "the entry's time is not this year's");
    check.That(written.Month >= 1 && written.Month <= 12 && written.Day >= 1 && written.Day <= 31,
               "the entry's date is no date");
    check.Equal(binding.FindNext(search, entry), kNoMoreEntries, "the next entry after a named one");
    // The binding may already have closed the search on reaching its end, so it is closed here
    // only if still open; either way it must be closed afterwards.
    if (search.open) binding.FindClose(search);
    check.That(!search.open, "FindClose left the search open");

    Listing listing = ListAll(binding, "*.*");
    int subdir = listing.Find("SUBDIR");
    check.That(subdir >= 0, "SUBDIR is not listed");
    // Without the test, a missing SUBDIR would index the array with -1.
    if (subdir >= 0) check.That((listing.attributes[subdir] & kAttrDirectory) != 0, "SUBDIR lacks the directory bit");
    binding.EraseName("NAMED.TXT");
}

// The rule is the shared layer's; the binding lists what it must for it to work.
void MaskRuleKeepsDirectoriesOut(Check& check) {
    if (!MakeFile(check, "PLAIN.TXT", "x")) return;
    PlatformServices platform(check.binding);
    const struct {
        uint16_t mask;
        bool directoryListed;
    } masks[] = {{kMaskPlainFiles, false}, {kMaskEveryEntry, true}};
    // Each mask gets a full search of its own. The plain file must turn up under both, SUBDIR only
    // under kMaskEveryEntry.
    for (const auto& each : masks) {
        bool plain = false;
        bool directory = false;
        DirEntry entry;
        // SearchFirst and SearchNext report through LastSystemError, so it steers the loop, and
        // its last value is the reason the search ended.
        for (platform.SearchFirst("*.*", each.mask, entry); platform.LastSystemError() == 0;
             platform.SearchNext(entry)) {
            plain = plain || Equals(entry.Name, "PLAIN.TXT");
            directory = directory || Equals(entry.Name, "SUBDIR");
        }
        check.That(IsNothingFound(platform.LastSystemError()), "the search ended with an error");
        check.That(plain, "a plain file is kept out");
        check.That(directory == each.directoryListed,
                   each.directoryListed ? "mask 63 keeps SUBDIR out" : "mask 0 lists SUBDIR");
    }
    // Every search above ended with a system error set, yet none of that may show in the I/O
    // status.
    check.Equal(platform.TakeIoStatus(), 0, "searches touched the I/O status");
    check.binding.EraseName("PLAIN.TXT");
}

// Takes one entry from the outer search, runs the inner one from start to end, then resumes the
// outer. If the two shared their position, the outer would find itself at the end and count 1
// instead of 3.
void TwoSearchesRunAtOnce(Check& check) {
    SystemBinding& binding = check.binding;
    const char* const names[] = {"ONE.TXT", "TWO.TXT", "THREE.TXT"};
    for (const char* name : names) {
        if (!MakeFile(check, check.InFolder("SUBDIR", name), name)) return;
    }
    Listing outer;
    SearchHandle search;
    RawEntry entry;
    int32_t result = binding.FindFirst(check.InFolder("SUBDIR", "*.*"), search, entry);
    check.Equal(result, 0, "the first search");
    if (result == kNoError) outer.Add(entry);
    Listing inner = ListAll(binding, check.InFolder("SUBDIR", "*.*"));  // while the first is open
    for (int guard = 0; result == kNoError && guard < 100; ++guard) {
        // The first entry was added before the inner search ran, so this loop moves on first and
        // adds afterwards, the reverse of ListAll.
        result = binding.FindNext(search, entry);
        if (result == kNoError) outer.Add(entry);
    }
    if (search.open) binding.FindClose(search);
    check.Equal(outer.count, 3, "entries of the first search");
    check.Equal(inner.count, 3, "entries of the second search, run inside the first");
    for (const char* name : names) {
        check.That(outer.Find(name) >= 0 && inner.Find(name) >= 0, "a file is missing from one of the searches");
        binding.EraseName(check.InFolder("SUBDIR", name));
    }
}

// A scan that reads names alone may get them cheaper, but the same names with the same
// bits the mask rule looks at.
void NamesOnlyListingKeepsNamesAndKinds(Check& check) {
    if (!MakeFile(check, "PLAIN.TXT", "x")) return;
    if (!MakeFile(check, check.InFolder("SUBDIR", "INSIDE.TXT"), "y")) return;
    // Attribute bits outside these four are masked off before comparing, so the two listings may
    // differ in them.
    constexpr uint8_t kKinds = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;
    const char* patterns[] = {"*.*", check.InFolder("SUBDIR", "*.*")};
    for (const char* pattern : patterns) {
        Listing full = ListAll(check.binding, pattern);
        Listing names = ListAll(check.binding, pattern, true);
        // Compares the full counts, entries beyond the kept ones included.
        check.Equal(names.count, full.count, "entries of a names-only listing");
        check.That(IsNothingFound(names.end), "the names-only listing ended with an error");
        for (int i = 0; i < full.count && i < kMostNames; ++i) {
            // Looked up by name, because the two listings may come in different orders.
            int at = names.Find(full.names[i]);
            check.That(at >= 0, "a name of the full listing is missing from the names-only one");
            if (at >= 0) check.Equal(names.attributes[at] & kKinds, full.attributes[i] & kKinds, "an entry's kind bits");
        }
    }
    check.binding.EraseName(check.InFolder("SUBDIR", "INSIDE.TXT"));
    check.binding.EraseName("PLAIN.TXT");
}
