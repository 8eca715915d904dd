#include "hatching/skip_list.h"

#include "config/line_words.h"
#include "hatching/area_line.h"

namespace {

// Whether the upper-cased rest of a SKIP line equals the (upper-cased) name, looked at in
// place: the lookup reads every SKIP line of the section for every directory entry.
bool NamesEntry(const Text& line, const Text& wanted) {
    int at = 0;
    while (at < line.length && line[at] == ' ') ++at;
    int blank = FindByte(line, ' ', at);
    if (blank >= 0) {
        at = blank;
        while (at < line.length && line[at] == ' ') ++at;
    }
    if (line.length - at != wanted.length) return false;
    for (int i = 0; i < wanted.length; ++i) {
        if (UpperByte(line[at + i]) != wanted[i]) return false;
    }
    return true;
}

// Reads the rest of a section; true when one of its SKIP lines names the entry.
bool SectionSkips(PlatformServices& platform, TextFile& config, const Text& name) {
    Text wanted = UpperText(name);
    while (!platform.AtEndOfFileChecked(config)) {
        Text line = platform.ReadLineChecked(config);
        if (IsEndLine(line)) return false;
        if (FirstWordIs(line, "SKIP") && NamesEntry(line, wanted)) return true;
    }
    return false;
}

void SkipSection(PlatformServices& platform, TextFile& config) {
    while (!platform.AtEndOfFileChecked(config)) {
        if (IsEndLine(platform.ReadLineChecked(config))) return;
    }
}

// Finds the section by counting sections the way the pass meets them: an AREA line
// inside a section that lacks its end line starts no section of its own.
bool CurrentSectionSkips(RunState& run, TextFile& config, const Text& name) {
    PlatformServices& platform = run.platform;
    int32_t section = 0;
    while (!platform.AtEndOfFileChecked(config)) {
        Text line = platform.ReadLineChecked(config);
        if (!FirstWordIs(line, "AREA")) continue;
        ++section;
        if (SectionEndsAtAreaLine(ReadAreaLine(UpperText(RestOfLine(line))))) continue;
        if (section == run.AreaOrdinal) return SectionSkips(platform, config, name);
        SkipSection(platform, config);
    }
    return false;
}

}  // namespace

bool SkipListAllows(RunState& run, const Text& name) {
    PlatformServices& platform = run.platform;
    TextFile config;
    platform.BindFile(config, run.Config.ConfigFileName);
    platform.OpenForReading(config);
    platform.CheckIoStatus();
    bool skipped = CurrentSectionSkips(run, config, name);
    platform.CloseFileChecked(config);
    return !skipped;
}
