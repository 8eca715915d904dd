// Whole runs over a node in memory, fed by libFuzzer. An input is
//
//   4 bytes     flags, a day number (12 bits, little end first) with the scratch area the
//               binding hands (4 bits), the file operation to fail
//   a listing   one path of the node folder per line ("out/a.zip", a folder ends in "/"),
//               ended by an empty line; each file holds 100 bytes per byte of its line
//   the rest    the configuration, any bytes
//
// and every run is checked: the rewritten configuration holds the input's lines in
// order and whole, plus "Skip " lines that each name a listed entry, placed above a
// DIRECTORY line of their own; every line left out is a FILE line that was hatched or a
// DIRECTORY line that hatched nothing and does not stay; no own file of the run, and no
// path that is a pattern, is hatched from a listing; no SKIP line fails to keep its entry from being hatched again,
// in this run or in the next; a second run that finds the lock taken changes nothing;
// and a run with a failing file operation leaves the old configuration or the new one
// whole, and reports success only with the new one.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/line_words.h"
#include "fuzz/memory_binding.h"
#include "hatching/area_line.h"
#include "hatching/line_options.h"
#include "platform/common/wildcard.h"
#include "platform/error_codes.h"
#include "run/run_driver.h"
#include "state/run_state.h"

namespace {

enum Flags : uint8_t {
    kIgnoreGuard = 1,       // -D
    kLockTaken = 2,         // another run holds the lock
    kFailAnOperation = 4,   // the fault run, with the operation the fourth byte names
    kConfigElsewhere = 8,   // -C cfg/node.cfg
    kLockCannotBeMade = 16,  // no lock can be had: the run ends with 73
    kRanToday = 32,         // EVERYDAY.FLG dated today
    kOldLog = 64,           // hatch.log from earlier runs, with a Ctrl-Z at its end
    kDiskFull = 128,        // the failing operation fails with 101 instead of 5
};

constexpr size_t kMostListed = 24;

struct Input {
    uint8_t flags = 0;
    uint16_t day = 0;
    uint8_t scratch = 0;  // 0: as the POSIX binding; 1: none at all; 2: too small for many skip names
    uint8_t failAt = 0;
    std::vector<std::string> listing;
    std::string config;
};

bool ReadInput(const uint8_t* data, size_t size, Input& input) {
    if (size < 4) return false;
    input.flags = data[0];
    input.day = static_cast<uint16_t>((data[1] | data[2] << 8) & 0x0FFF);
    input.scratch = data[2] >> 4;
    input.failAt = data[3];
    std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    size_t at = 0;
    while (at < rest.size()) {
        size_t end = rest.find('\n', at);
        if (end == std::string::npos) end = rest.size();
        if (end == at) {
            ++at;
            break;
        }
        if (input.listing.size() < kMostListed) input.listing.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    input.config = at < rest.size() ? rest.substr(at) : std::string();
    return true;
}

// 1 January 2020 plus the day number, the day of the week with it (0 is Sunday).
ClockReading ClockOf(uint16_t dayNumber) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto leap = [](int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); };
    int days = dayNumber % 4000;
    int year = 2020, month = 1;
    while (days >= (leap(year) ? 366 : 365)) days -= leap(year++) ? 366 : 365;
    for (;;) {
        int inMonth = kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0);
        if (days < inMonth) break;
        days -= inMonth;
        ++month;
    }
    ClockReading clock{};
    clock.Date.Year = static_cast<uint16_t>(year);
    clock.Date.Month = static_cast<uint16_t>(month);
    clock.Date.Day = static_cast<uint16_t>(days + 1);
    clock.Date.DayOfWeek = static_cast<uint16_t>((3 + dayNumber % 4000) % 7);  // 1 January 2020 was a Wednesday
    clock.Time.Hour = 12;
    return clock;
}

std::string ConfigName(const Input& input) { return input.flags & kConfigElsewhere ? "cfg/node.cfg" : "orvane.cfg"; }

std::set<std::string> OwnPaths(const std::string& configName);

// The run's own files first; the listing may add files of their names, but never a folder
// where one of them must go: the run would rightly fail.
void LayOut(MemoryBinding& node, const Input& input, const ClockReading& clock) {
    node.SetClock(clock);
    if (input.scratch % 3 == 0) node.SetScratch(256 * 1024, 4096);
    if (input.scratch % 3 == 2) node.SetScratch(1024, 256);
    for (const std::string& own : OwnPaths(ConfigName(input))) node.KeepFolderFree(own);
    node.AddFile("hatch", "the hatch program");
    node.AddFile(ConfigName(input), input.config);
    uint32_t today = PackDateTime({clock.Date.Year, clock.Date.Month, clock.Date.Day, 8, 0, 0});
    if (input.flags & kRanToday) node.AddFile("EVERYDAY.FLG", "", today);
    if (input.flags & kOldLog) node.AddFile("hatch.log", " 01.01.20 08:00:00 earlier\r\n\x1A\x1A");
    for (const std::string& path : input.listing) node.AddFile(path, std::string(path.size() * 100, 'x'));
}

std::vector<std::string> Arguments(const Input& input, bool ignoreGuard) {
    std::vector<std::string> arguments;
    if (ignoreGuard) arguments.push_back("-D");
    if (input.flags & kConfigElsewhere) {
        arguments.push_back("-C");
        arguments.push_back(ConfigName(input));
    }
    return arguments;
}

struct Outcome {
    int exitCode = -1;
    std::string config;
    bool configExists = false;
    std::vector<std::string> hatched;
    std::set<std::string> listed;
    std::string console;
};

Outcome RunOnce(MemoryBinding& node, const std::string& configName, std::vector<std::string> arguments) {
    node.ForgetRun();
    node.SetArguments(std::move(arguments));
    Outcome outcome;
    try {
        PlatformServices platform(node);
        RunState run(platform);
        RunOrvane(run, Deliverable{"orvane", "README", true});
    } catch (const RunEnded& end) {
        outcome.exitCode = end.exitCode;
    }
    const std::string* config = node.Content(configName);
    outcome.configExists = config != nullptr;
    if (config != nullptr) outcome.config = *config;
    outcome.hatched = node.Hatched();
    outcome.listed = node.Listed();
    outcome.console = node.Console();
    return outcome;
}

std::string Escaped(const std::string& bytes) {
    std::string text;
    for (unsigned char byte : bytes) {
        char code[8];
        snprintf(code, sizeof code, byte == '\n' ? "\\n\n" : byte < 0x20 || byte >= 0x7F ? "\\x%02X" : "%c", byte);
        text += code;
    }
    return text;
}

const Input* current = nullptr;  // for the report of a fault

[[noreturn]] void Fault(const std::string& what, const Outcome& outcome) {
    std::string listing;
    for (const std::string& path : current->listing) listing += Escaped(path) + "\n";
    fprintf(stderr, "FAULT: %s\nflags %02X, day %u, scratch %u, failing operation %u\nlisting:\n%sconfiguration:\n%s\n"
            "exit code %d\nconsole:\n%s\nconfiguration after:\n%s\n",
            what.c_str(), current->flags, current->day, current->scratch, current->failAt, listing.c_str(),
            Escaped(current->config).c_str(), outcome.exitCode, Escaped(outcome.console).c_str(),
            Escaped(outcome.config).c_str());
    abort();
}

// ---- The configuration as the logic reads it ------------------------------------------

struct Lines {
    std::vector<std::string> lines;  // whole, without their line ends
    std::string tail;                // from the Ctrl-Z that ends the text on
};

Lines TextLines(const std::string& bytes) {
    Lines result;
    size_t end = bytes.find('\x1A');
    if (end != std::string::npos) result.tail = bytes.substr(end);
    std::string text = bytes.substr(0, end);
    size_t at = 0;
    while (at < text.size()) {
        size_t stop = text.find_first_of("\r\n", at);
        if (stop == std::string::npos) {
            result.lines.push_back(text.substr(at));
            break;
        }
        result.lines.push_back(text.substr(at, stop - at));
        at = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    return result;
}

// What the rewrite writes: every line with CR LF, then the tail as it was.
bool SplitOutput(const std::string& bytes, const std::string& tail, std::vector<std::string>& lines) {
    if (bytes.size() < tail.size() || bytes.compare(bytes.size() - tail.size(), tail.size(), tail) != 0) return false;
    std::string text = bytes.substr(0, bytes.size() - tail.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return true;
}

Text Seen(const std::string& line) {  // the first 255 bytes, all the logic works on
    Text text;
    Assign(text, line.data(), static_cast<int>(line.size()));
    return text;
}

std::string Str(const Text& text) { return std::string(text.bytes, text.length); }

// The section of each line as the pass meets it: 0 outside every section, else the
// area's number. An AREA line inside a section that lacks its end line starts none.
std::vector<int> SectionsOf(const std::vector<std::string>& lines) {
    std::vector<int> sections;
    int ordinal = 0;
    bool inside = false;
    for (const std::string& whole : lines) {
        Text line = Seen(whole);
        if (!inside) {
            if (FirstWordIs(line, "AREA")) {
                ++ordinal;
                sections.push_back(-ordinal);  // the AREA line itself is never left out
                inside = !SectionEndsAtAreaLine(ReadAreaLine(UpperText(RestOfLine(line))));
            } else {
                sections.push_back(0);
            }
            continue;
        }
        sections.push_back(ordinal);
        if (IsEndLine(line)) inside = false;
    }
    return sections;
}

std::map<int, std::set<std::string>> SkipsOf(const std::vector<std::string>& lines, const std::vector<int>& sections) {
    std::map<int, std::set<std::string>> skips;
    for (size_t i = 0; i < lines.size(); ++i) {
        Text line = Seen(lines[i]);
        if (sections[i] > 0 && FirstWordIs(line, "SKIP")) skips[sections[i]].insert(Str(UpperText(RestOfLine(line))));
    }
    return skips;
}

// The paths the run logged as hatched, whether or not the hatch program could start;
// a path the log line cut short is known by its beginning.
struct LoggedHatch {
    std::string path;
    bool cut;
};

// The texts of the console's lines, each past its time stamp (19 bytes); a line too
// short to hold one is none of the run's.
std::vector<std::string> ConsoleTexts(const std::string& console) {
    constexpr size_t kStamp = 19;
    std::vector<std::string> texts;
    size_t at = 0;
    while (at < console.size()) {
        size_t end = console.find("\r\n", at);
        if (end == std::string::npos) end = console.size();
        if (end - at >= kStamp) texts.push_back(console.substr(at + kStamp, end - at - kStamp));
        at = end + 2;
    }
    return texts;
}

// Whether one of the console's lines, past its time stamp, starts with `text`: a line
// the run wrote, not text of the configuration that a line of the run happens to show.
bool HasConsoleLine(const std::string& console, const std::string& text) {
    for (const std::string& line : ConsoleTexts(console)) {
        if (line.compare(0, text.size(), text) == 0) return true;
    }
    return false;
}

std::vector<LoggedHatch> LoggedHatches(const std::string& console) {
    static const std::string kHatching = " -> Hatching file ";
    std::vector<LoggedHatch> hatches;
    for (const std::string& line : ConsoleTexts(console)) {
        if (line.compare(0, kHatching.size(), kHatching) != 0) continue;
        std::string rest = line.substr(kHatching.size());
        size_t bracket = rest.rfind(" [");
        // The whole line, its time stamp included, was cut at the text's capacity.
        bool whole = 19 + line.size() < kTextCapacity && bracket != std::string::npos;
        hatches.push_back({whole ? rest.substr(0, bracket) : rest, !whole});
    }
    return hatches;
}

// Whether the console shows something the run was asked to do that did not happen, as
// the exit code must tell: yes, no, or maybe where a cut line no longer says which.
enum class Undone { No, Yes, Maybe };

Undone UndoneBy(const std::string& console) {
    static const std::string kFile = " -> File ";
    Undone undone = Undone::No;
    for (const std::string& line : ConsoleTexts(console)) {
        if (line.compare(0, 6, "[err] ") == 0) return Undone::Yes;
        if (line.compare(0, kFile.size(), kFile) != 0) continue;
        auto endsWith = [&](const std::string& tail) {
            return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith(" has a name that can't be hatched..")) return Undone::Yes;
        if (!endsWith(" not found..")) undone = Undone::Maybe;
    }
    return undone;
}

bool WasHatched(const std::vector<LoggedHatch>& hatches, const std::string& path) {
    for (const LoggedHatch& hatch : hatches) {
        if (hatch.path == path || (hatch.cut && path.compare(0, hatch.path.size(), hatch.path) == 0)) return true;
    }
    return false;
}

std::string NamedPath(const std::string& line) { return Str(FirstWord(RestOfLine(Seen(line)))); }

// The options of a FILE or DIRECTORY line as the logic reads them.
bool StaysInConfig(const std::string& line) {
    static MemoryBinding spare;
    static PlatformServices platform(spare);
    RunState run(platform);
    LineOptions options;
    ParseLineOptions(run, RestOfLine(Seen(line)), options);
    return options.StayInConfig;
}

// ---- Matching the rewritten configuration against the input --------------------------

struct Match {
    const std::vector<std::string>& in;
    const std::vector<std::string>& out;
    const std::vector<int>& sections;
    const std::vector<LoggedHatch>& hatched;
    const std::set<std::string>& listed;
    std::set<std::tuple<size_t, size_t, bool>> failed;
    std::vector<std::pair<size_t, std::string>> added;  // (input line it stands above, name)
    std::vector<size_t> dropped;

    bool IsAddedSkip(const std::string& line, std::string& name) const {
        if (line.compare(0, 5, "Skip ") != 0) return false;
        name = line.substr(5);
        return listed.count(name) != 0;
    }

    bool MayDrop(size_t i, bool skipsAbove) const {
        if (sections[i] <= 0) return false;
        Text line = Seen(in[i]);
        if (FirstWordIs(line, "FILE")) return WasHatched(hatched, NamedPath(in[i])) && !StaysInConfig(in[i]);
        if (!FirstWordIs(line, "DIRECTORY")) return false;
        return !skipsAbove && !RestOfLine(line).IsEmpty() && !StaysInConfig(in[i]);
    }

    // i input lines and j output lines accounted for; skipsAbove: Skip lines were added
    // above input line i.
    bool From(size_t i, size_t j, bool skipsAbove) {
        if (i == in.size() && j == out.size()) return true;
        if (!failed.insert({i, j, skipsAbove}).second) return false;
        if (i < in.size() && j < out.size() && out[j] == in[i] && From(i + 1, j + 1, false)) return true;
        std::string name;
        if (i < in.size() && j < out.size() && sections[i] > 0 && FirstWordIs(Seen(in[i]), "DIRECTORY") &&
            IsAddedSkip(out[j], name) && From(i, j + 1, true)) {
            added.push_back({i, name});
            return true;
        }
        if (i < in.size() && MayDrop(i, skipsAbove) && From(i + 1, j, false)) {
            dropped.push_back(i);
            return true;
        }
        return false;
    }
};

std::set<std::string> OwnPaths(const std::string& configName) {
    std::string config = MemoryBinding::Normalized(configName);
    std::string folder = config.substr(0, config.rfind('/') + 1);
    std::set<std::string> own = {config, folder + "orvane.new", folder + "orvane.lck"};
    for (const char* name : {"orvane.tmp", "hatch.log", "EVERYDAY.FLG", "orvane.lck", "orvane.rej"}) {
        own.insert(MemoryBinding::Normalized(name));
    }
    return own;
}

// A FILE path names an own file when it is one, or when it is a pattern that one of them
// matches in its folder (a FILE line hands a pattern over as it is written).
bool NamesOwnPath(const std::string& path, const std::set<std::string>& own) {
    std::string named = MemoryBinding::Normalized(path);
    if (own.count(named) != 0) return true;
    if (named.find_first_of("*?") == std::string::npos) return false;
    size_t cut = named.rfind('/') + 1;
    for (const std::string& file : own) {
        size_t at = file.rfind('/') + 1;
        if (file.compare(0, at, named, 0, cut) == 0 && at == cut &&
            WildcardMatches(named.c_str() + cut, file.c_str() + at)) {
            return true;
        }
    }
    return false;
}

// A FILE line may name an own file, as the operator wrote it: the run then does what it
// was told, erasing included, and none of the checks below can hold (whether the log
// is there to be found, say, depends on whether the run could make it).
bool NamesOwnFile(const std::vector<std::string>& lines, const std::set<std::string>& own) {
    for (const std::string& line : lines) {
        if (FirstWordIs(Seen(line), "FILE") && NamesOwnPath(NamedPath(line), own)) return true;
    }
    return false;
}

bool Refused(const Outcome& outcome) {
    return HasConsoleLine(outcome.console, "Has already executed today... (use -D for ignore)");
}

// Checks one full run that rewrote `before` into the outcome's configuration.
void CheckRewrite(const std::string& before, const Outcome& outcome, const std::set<std::string>& own) {
    switch (UndoneBy(outcome.console)) {
        case Undone::No:
            if (outcome.exitCode != 0) Fault("a full run without a failing operation did not end with 0", outcome);
            break;
        case Undone::Yes:
            if (outcome.exitCode != 10) Fault("a full run that logged what it did not do did not end with 10", outcome);
            break;
        case Undone::Maybe:
            if (outcome.exitCode != 0 && outcome.exitCode != 10) Fault("a full run did not end normally", outcome);
            break;
    }
    Lines input = TextLines(before);
    std::vector<std::string> output;
    if (!SplitOutput(outcome.config, input.tail, output)) Fault("the rewrite lost the bytes after the Ctrl-Z", outcome);
    std::vector<int> sections = SectionsOf(input.lines);
    std::vector<LoggedHatch> hatched = LoggedHatches(outcome.console);
    Match match{input.lines, output, sections, hatched, outcome.listed, {}, {}, {}};
    if (!match.From(0, 0, false)) Fault("the rewritten configuration is not the input less hatched lines plus Skip lines", outcome);

    std::map<int, std::set<std::string>> skips = SkipsOf(input.lines, sections);
    for (const auto& added : match.added) {
        std::string upper = Str(UpperText(Seen(added.second)));
        if (skips[sections[added.first]].count(upper) != 0) Fault("an entry a SKIP line names was hatched: " + added.second, outcome);
    }
    std::set<std::string> named;
    for (const std::string& line : input.lines) {
        if (FirstWordIs(Seen(line), "FILE")) named.insert(NamedPath(line));
    }
    for (const std::string& path : outcome.hatched) {
        if (named.count(path) != 0) continue;  // as a FILE line names it
        if (own.count(MemoryBinding::Normalized(path)) != 0) Fault("an own file was hatched: " + path, outcome);
        if (path.find_first_of("*?") != std::string::npos) Fault("a pattern was hatched: " + path, outcome);
    }
}

// A lock taken by another run, or one that cannot be had: the run does nothing at all.
void CheckLockRefused(const Input& input, const ClockReading& clock, int32_t lockResult, int exitCode,
                      const char* message) {
    MemoryBinding node;
    LayOut(node, input, clock);
    node.SetLockResult(lockResult);
    std::map<std::string, MemoryBinding::File> before = node.Files();
    Outcome outcome = RunOnce(node, ConfigName(input), Arguments(input, input.flags & kIgnoreGuard));
    if (outcome.exitCode != exitCode) Fault("a run without its lock ended with another exit code", outcome);
    if (!HasConsoleLine(outcome.console, message)) Fault("no word of the lock", outcome);
    bool same = before.size() == node.Files().size();
    for (const auto& file : before) same = same && node.Content(file.first) && *node.Content(file.first) == file.second.content;
    if (!same || !outcome.hatched.empty()) Fault("a run without its lock changed the node", outcome);
}

void CheckFailingOperation(const Input& input, const ClockReading& clock, const Outcome& clean) {
    MemoryBinding node;
    LayOut(node, input, clock);
    node.FailFileOperation(input.failAt, input.flags & kDiskFull ? kWriteFault : kAccessDenied);
    Outcome outcome = RunOnce(node, ConfigName(input), Arguments(input, input.flags & kIgnoreGuard));
    // A file that could not be erased after its hatch is still there for the lines
    // below: the run goes on as it must, only not as the clean run did.
    if (node.FailedOperation().compare(0, 10, "EraseName ") == 0 &&
        OwnPaths(ConfigName(input)).count(node.FailedOperation().substr(10)) == 0) {
        return;
    }
    bool old = outcome.configExists && outcome.config == input.config;
    bool whole = outcome.configExists && outcome.config == clean.config;
    if (!old && !whole) Fault("a failing operation left a configuration that is neither the old nor the new", outcome);
    bool endedNormally = outcome.exitCode == 0 || outcome.exitCode == 10;
    // A configuration the run cannot look at again before the replace counts as changed:
    // the run keeps its new one apart, says so, and ends with 10.
    bool keptApart = outcome.exitCode == 10 &&
                     (HasConsoleLine(outcome.console, "[err] Configuration changed during the run") ||
                      HasConsoleLine(outcome.console, "[err] Configuration could not be checked"));
    if (endedNormally && !whole && !Refused(outcome) && !(keptApart && old)) {
        Fault("a run that did not rewrite its configuration ended as one that did", outcome);
    }
    if (outcome.hatched.size() > clean.hatched.size() ||
        !std::equal(outcome.hatched.begin(), outcome.hatched.end(), clean.hatched.begin())) {
        Fault("a failing operation changed what was hatched", outcome);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input;
    if (!ReadInput(data, size, input)) return 0;
    current = &input;
    ClockReading clock = ClockOf(input.day);
    std::string configName = ConfigName(input);
    std::set<std::string> own = OwnPaths(configName);
    bool namesOwn = NamesOwnFile(TextLines(input.config).lines, own);

    MemoryBinding node;
    LayOut(node, input, clock);
    Outcome first = RunOnce(node, configName, Arguments(input, input.flags & kIgnoreGuard));
    if (namesOwn) return 0;
    if (Refused(first)) {
        if (first.exitCode != 0 || first.config != input.config) Fault("a refused run changed the configuration", first);
    } else {
        CheckRewrite(input.config, first, own);
        // The next run finds the Skip lines this one wrote: none may fail to hold.
        Outcome second = RunOnce(node, configName, Arguments(input, true));
        CheckRewrite(first.config, second, own);
    }
    if (input.flags & kLockTaken) CheckLockRefused(input, clock, kRunInProgress, 75, " ! Another run is in progress..");
    if (input.flags & kLockCannotBeMade) {
        CheckLockRefused(input, clock, kAccessDenied, 73, " ! Can't create lock file orvane.lck..");
    }
    if (input.flags & kFailAnOperation) CheckFailingOperation(input, clock, first);
    return 0;
}
