#include "hatching/line_options.h"

#include "config/line_words.h"

namespace {

bool HasOption(const Text& options, const char* name) { return FindInText(UpperText(options), name) >= 0; }

// Cuts -DESC, the character after it and its quoted value out of the options, so that
// option words inside a quoted description are not taken as options.
void CutDescription(Text& options, int at) {
    EraseBytes(options, at, 6);
    int opening = FindByte(options, '"', at);
    if (opening < 0) return;
    int closing = FindByte(options, '"', opening + 1);
    EraseBytes(options, at, (closing < 0 ? opening : closing) - at + 1);
}

}  // namespace

void PutInSystemCase(RunState& run, Text& text) {
    if (run.platform.NamesAreCaseSensitive()) return;
    for (int i = 0; i < text.length; ++i) text.bytes[i] = UpperCp866(text.bytes[i]);
}

// The line is put in the system's case once: the name for the system, the options so
// that their values reach the hatch program as the system would take them.
Text ParseLineOptions(RunState& run, const Text& text, LineOptions& options) {
    options = LineOptions();
    Text line = text;
    PutInSystemCase(run, line);
    if (WordCount(line) == 1) return line;
    Text rest = RestOfLine(line);
    int at = FindInText(UpperText(rest), "-DESC");
    if (at >= 0) {
        QuotedValue(Slice(rest, at + 5), options.Description);
        CutDescription(rest, at);
    }
    if (HasOption(rest, "-OPTION")) QuotedValue(RestOfLine(rest), options.ExtraOptions);
    options.DeleteAfter = HasOption(rest, "-DELETE");
    options.StayInConfig = HasOption(rest, "-STAY");
    return FirstWord(line);
}
