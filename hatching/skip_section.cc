#include "hatching/skip_section.h"

#include "config/line_words.h"
#include "hatching/area_line.h"

namespace {

void SkipSection(PlatformServices& platform, TextFile& file, Text& line) {
    while (platform.NextLineChecked(file, line)) {
        if (IsEndLine(line)) return;
    }
}

// Whether the section of the AREA line has lines of its own: one whose AREA line leaves
// exactly END has none. Apart from the caller, so that the texts taken from the line are
// not on the stack while the section is read.
__attribute__((noinline)) bool SectionHasLines(const Text& line) {
    return !SectionEndsAtAreaLine(ReadAreaLine(UpperText(RestOfLine(line))));
}

}  // namespace

// Sections are counted the way the pass meets them: an AREA line inside a section that
// lacks its end line starts no section of its own.
void OpenConfigurationAgain(RunState& run, TextFile& file) {
    PlatformServices& platform = run.platform;
    platform.BindFile(file, run.Config.ConfigFileName);
    platform.OpenForReading(file);
    platform.CheckIoStatus();
}

bool OpenCurrentSection(RunState& run, TextFile& file) {
    PlatformServices& platform = run.platform;
    OpenConfigurationAgain(run, file);
    int32_t section = 0;
    Text line;
    while (platform.NextLineChecked(file, line)) {
        if (!FirstWordIs(line, "AREA")) continue;
        ++section;
        if (!SectionHasLines(line)) continue;
        if (section == run.AreaOrdinal) return true;
        SkipSection(platform, file, line);
    }
    return false;
}

bool NextSkipLine(PlatformServices& platform, TextFile& file, Text& line) {
    while (platform.NextLineChecked(file, line)) {
        if (IsEndLine(line)) return false;
        if (FirstWordIs(line, "SKIP") && !file.lineCut) return true;
    }
    return false;
}

int SkipNameAt(const Text& line) {
    int at = 0;
    while (at < line.length && line[at] == ' ') ++at;
    int blank = FindByte(line, ' ', at);
    if (blank < 0) return at;  // a one-word line is its own rest
    at = blank;
    while (at < line.length && line[at] == ' ') ++at;
    return at;
}

bool SkipLineNames(const Text& line, const Text& name) {
    int at = SkipNameAt(line);
    if (line.length - at != name.length) return false;
    for (int i = 0; i < name.length; ++i) {
        if (UpperCp866(line[at + i]) != UpperCp866(name[i])) return false;
    }
    return true;
}
