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

Text SystemCase(RunState& run, const Text& text) {
    return run.platform.NamesAreCaseSensitive() ? text : UpperText(text);
}

Text TakeLineOptions(RunState& run, AreaJob& job, const Text& text) {
    if (WordCount(text) != 1) return ParseLineOptions(run, job, text);
    job.Description = Text();
    job.ExtraOptions = Text();
    job.DeleteAfter = false;
    job.StayInConfig = false;
    return text;
}

Text ParseLineOptions(RunState& run, AreaJob& job, const Text& text) {
    Text options = SystemCase(run, RestOfLine(text));
    int at = FindInText(UpperText(options), "-DESC");
    job.Description = Text();
    if (at >= 0) {
        QuotedValue(Slice(options, at + 5), job.Description);
        CutDescription(options, at);
    }
    job.ExtraOptions = Text();
    if (HasOption(options, "-OPTION")) QuotedValue(RestOfLine(options), job.ExtraOptions);
    job.DeleteAfter = HasOption(options, "-DELETE");
    job.StayInConfig = HasOption(options, "-STAY");
    return SystemCase(run, FirstWord(text));
}
