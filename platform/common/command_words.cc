#include "platform/common/command_words.h"

namespace {

bool IsSeparator(char byte) { return byte >= 0x01 && byte <= 0x20; }

}  // namespace

bool NextCommandWord(const char*& at, Text& word, uint32_t& length) {
    for (;;) {
        while (IsSeparator(*at)) ++at;
        if (*at == 0) return false;
        // A leading "" pair is skipped, so "" alone yields no word: an empty one cannot be passed.
        if (at[0] == '"' && at[1] == '"') {
            at += 2;
            if (*at == 0 || IsSeparator(*at)) continue;
        }
        break;
    }
    word.length = 0;
    length = 0;
    while (*at != 0 && !IsSeparator(*at)) {
        if (*at != '"') {
            AppendByte(word, *at++);
            ++length;
            continue;
        }
        for (++at; *at != 0 && *at != '"'; ++at) {
            AppendByte(word, *at);
            ++length;
        }
        if (*at == '"') ++at;
    }
    return true;
}

bool NextCommandWord(const char*& at, Text& word) {
    uint32_t length = 0;
    return NextCommandWord(at, word, length);
}
