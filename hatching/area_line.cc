#include "hatching/area_line.h"

#include "config/line_words.h"

namespace {

// A limit of 0 cannot be told from a missing one, so only a nonzero limit is taken off.
int32_t TakeLimit(Text& rest) {
    int32_t limit = WordValue(FirstWord(rest));
    if (limit != 0) DropFirstWord(rest);
    return limit;
}

}  // namespace

AreaLine ReadAreaLine(const Text& areaText) {
    AreaLine line;
    line.Tag = UpperText(FirstWord(areaText));
    line.Rest = areaText;
    DropFirstWord(line.Rest);
    line.MaxFiles = TakeLimit(line.Rest);
    line.MaxBytes = TakeLimit(line.Rest);
    return line;
}

bool SectionEndsAtAreaLine(const AreaLine& line) { return IsEndLine(line.Rest); }
