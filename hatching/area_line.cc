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

// Both tests run for every line the skip list lookup reads, so they look at the line in
// place instead of building its upper-cased words.
bool IsEndLine(const Text& line) {
    return line.length == 3 && UpperByte(line[0]) == 'E' && UpperByte(line[1]) == 'N' && UpperByte(line[2]) == 'D';
}

bool FirstWordIs(const Text& line, const char* keyword) {
    int at = 0;
    while (at < line.length && line[at] == ' ') ++at;
    for (; *keyword != 0; ++keyword, ++at) {
        if (at == line.length || UpperByte(line[at]) != *keyword) return false;
    }
    return at == line.length || line[at] == ' ';
}
