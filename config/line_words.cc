#include "config/line_words.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

// Removes everything up to and including the first occurrence of byte; false, and the
// text untouched, when the byte does not occur.
bool DropThrough(Text& text, char byte) {
    int at = FindByte(text, byte);
    if (at < 0) return false;
    EraseBytes(text, 0, at + 1);
    return true;
}

// Appends the tail; false when it did not fit whole.
bool AppendWhole(Text& text, const Text& tail) {
    bool whole = text.length + tail.length <= kTextCapacity;
    Append(text, tail);
    return whole;
}

int DecimalDigit(char byte) { return byte >= '0' && byte <= '9' ? byte - '0' : -1; }

int HexDigit(char byte) {
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return DecimalDigit(byte);
}

// The 32-bit pattern read as a signed number, without leaning on how the compiler
// converts an unsigned value that does not fit.
int32_t AsSigned(uint32_t pattern) {
    if (pattern <= 0x7FFFFFFFu) return static_cast<int32_t>(pattern);
    return -static_cast<int32_t>(~pattern) - 1;
}

// The magnitude is gathered unsigned and checked before each step, so that no word,
// however long, makes the arithmetic overflow. A negative decimal may reach 2^31.
bool ReadDecimal(const Text& word, int at, bool negative, uint32_t& magnitude) {
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    magnitude = 0;
    for (; at < word.length; ++at) {
        int digit = DecimalDigit(word[at]);
        if (digit < 0) return false;
        uint32_t d = static_cast<uint32_t>(digit);
        if (magnitude > (limit - d) / 10) return false;
        magnitude = magnitude * 10 + d;
    }
    return true;
}

bool ReadHex(const Text& word, int at, uint32_t& pattern) {
    pattern = 0;
    for (; at < word.length; ++at) {
        int digit = HexDigit(word[at]);
        if (digit < 0) return false;
        if (pattern > 0x0FFFFFFFu) return false;
        pattern = (pattern << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// Blanks, an optional sign, then digits or "$" and hex digits, and nothing else.
bool ReadNumberWord(const Text& word, int32_t& value) {
    value = 0;
    int at = 0;
    while (at < word.length && word[at] == kBlank) ++at;
    bool negative = false;
    if (at < word.length && (word[at] == '+' || word[at] == '-')) {
        negative = word[at] == '-';
        ++at;
    }
    uint32_t magnitude = 0;
    if (at < word.length && word[at] == '$') {
        ++at;
        if (at == word.length || !ReadHex(word, at, magnitude)) return false;
    } else {
        if (at == word.length || !ReadDecimal(word, at, negative, magnitude)) return false;
    }
    value = AsSigned(negative ? 0u - magnitude : magnitude);
    return true;
}

}  // namespace

Text UpperText(const Text& text) {
    Text upper = text;
    for (int i = 0; i < upper.length; ++i) upper.bytes[i] = UpperCp866(upper.bytes[i]);
    return upper;
}

void TrimLeadingBlanks(Text& text) {
    int count = 0;
    while (count < text.length && text[count] == kBlank) ++count;
    EraseBytes(text, 0, count);
}

Text FirstWord(const Text& text) {
    Text copy = text;
    TrimLeadingBlanks(copy);
    int blank = FindByte(copy, kBlank);
    return blank < 0 ? copy : Slice(copy, 0, blank);
}

Text RestOfLine(const Text& text) {
    Text copy = text;
    TrimLeadingBlanks(copy);
    DropThrough(copy, kBlank);
    TrimLeadingBlanks(copy);
    return copy;
}

// Meant for what follows an option name: a double quote anywhere chooses the quoted
// reading; without one, a leading word (when the text does not start with a blank) is
// taken for the name and skipped.
void QuotedValue(const Text& text, Text& destination) {
    Text copy = text;
    if (!DropThrough(copy, kQuote)) {
        DropThrough(copy, kBlank);
        TrimLeadingBlanks(copy);
    }
    int closing = FindByte(copy, kQuote);
    destination = closing < 0 ? copy : Slice(copy, 0, closing);
}

int32_t WordCount(const Text& text) {
    int32_t count = 1;
    for (int i = 0; i < text.length; ++i) {
        if (text[i] == kBlank && (i == 0 || text[i - 1] != kBlank)) ++count;
    }
    return count;
}

bool ReplaceMacro(const Text& value, const Text& macro, Text& target) {
    if (macro.IsEmpty()) return true;
    int at = FindInText(UpperText(target), macro);
    if (at < 0) return true;
    bool whole = target.length - macro.length + value.length <= kTextCapacity;
    EraseBytes(target, at, macro.length);
    InsertText(target, at, value);
    return whole;
}

bool FillMacros(const Text& form, const MacroValue* macros, int count, Text& result) {
    Text upper = UpperText(form);
    result.length = 0;
    bool whole = true;
    int at = 0;  // the part of the form before it is in the result
    for (;;) {
        int next = -1;
        int place = 0;
        for (int i = 0; i < count; ++i) {
            int found = FindInText(upper, macros[i].Macro);
            // A first occurrence that overlaps one already replaced is not replaced.
            if (found >= at && (next < 0 || found < place)) {
                next = i;
                place = found;
            }
        }
        if (next < 0) break;
        whole = AppendWhole(result, Slice(form, at, place - at)) && whole;
        whole = AppendWhole(result, *macros[next].Value) && whole;
        at = place + Text(macros[next].Macro).length;
    }
    return AppendWhole(result, Slice(form, at)) && whole;
}

// Both tests run for every line the skip list lookup reads, so they look at the line in
// place instead of building its upper-cased words.
bool IsEndLine(const Text& line) {
    return line.length == 3 && UpperCp866(line[0]) == 'E' && UpperCp866(line[1]) == 'N' && UpperCp866(line[2]) == 'D';
}

bool FirstWordIs(const Text& line, const char* keyword) {
    int at = 0;
    while (at < line.length && line[at] == ' ') ++at;
    for (; *keyword != 0; ++keyword, ++at) {
        if (at == line.length || UpperCp866(line[at]) != *keyword) return false;
    }
    return at == line.length || line[at] == ' ';
}

int32_t WordValue(const Text& word) {
    int32_t value = 0;
    return ReadNumberWord(word, value) ? value : 0;
}

bool IsNumberWord(const Text& word) {
    int32_t value = 0;
    return ReadNumberWord(word, value);
}

void DropFirstWord(Text& text) {
    TrimLeadingBlanks(text);
    if (!DropThrough(text, kBlank)) {
        text.length = 0;
        return;
    }
    TrimLeadingBlanks(text);
}
