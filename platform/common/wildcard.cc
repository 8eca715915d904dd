#include "platform/common/wildcard.h"

#include "platform/text.h"

namespace {

struct Part {
    const char* bytes;
    int length;
};

// A name without a dot has an empty extension.
void SplitAtLastDot(const char* text, Part& base, Part& extension) {
    int length = Length(text);
    int dot = length - 1;
    while (dot >= 0 && text[dot] != '.') --dot;
    if (dot < 0) {
        base = {text, length};
        extension = {text + length, 0};
        return;
    }
    base = {text, dot};
    extension = {text + dot + 1, length - dot - 1};
}

// '*' takes the rest of the part (whatever follows it in the pattern is ignored, as on
// DOS); '?' takes one byte, or nothing once the name part has run out.
bool PartMatches(const Part& pattern, const Part& name) {
    int at = 0;
    for (int i = 0; i < pattern.length; ++i) {
        char wanted = pattern.bytes[i];
        if (wanted == '*') return true;
        if (wanted == '?') {
            if (at < name.length) ++at;
            continue;
        }
        if (at >= name.length || name.bytes[at] != wanted) return false;
        ++at;
    }
    return at == name.length;
}

bool IsEveryName(const char* pattern) {
    return pattern[0] == '*' && pattern[1] == '.' && pattern[2] == '*' && pattern[3] == 0;
}

}  // namespace

bool WildcardMatches(const char* pattern, const char* name) {
    if (IsEveryName(pattern)) return true;
    Part patternBase, patternExtension, nameBase, nameExtension;
    SplitAtLastDot(pattern, patternBase, patternExtension);
    SplitAtLastDot(name, nameBase, nameExtension);
    return PartMatches(patternBase, nameBase) && PartMatches(patternExtension, nameExtension);
}
