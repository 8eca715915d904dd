#include "platform/text.h"

void CopyBytes(void* to, const void* from, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(to);
    const uint8_t* in = static_cast<const uint8_t*>(from);
    for (; count >= 4; count -= 4, out += 4, in += 4) {
        uint32_t word;
        __builtin_memcpy(&word, in, 4);
        __builtin_memcpy(out, &word, 4);
    }
    for (; count > 0; --count) *out++ = *in++;
}

Text::Text(const char* zeroTerminated) { Assign(*this, zeroTerminated); }

void Assign(Text& text, const char* zeroTerminated) {
    int length = 0;
    while (zeroTerminated[length] != 0 && length < kTextCapacity) {
        text.bytes[length] = zeroTerminated[length];
        ++length;
    }
    text.length = static_cast<uint8_t>(length);
}

void Assign(Text& text, const char* bytes, int count) {
    text.length = 0;
    for (int i = 0; i < count && text.length < kTextCapacity; ++i) text.bytes[text.length++] = bytes[i];
}

void Append(Text& text, const Text& tail) {
    for (int i = 0; i < tail.length && text.length < kTextCapacity; ++i) text.bytes[text.length++] = tail.bytes[i];
}

void Append(Text& text, const char* zeroTerminated) {
    for (int i = 0; zeroTerminated[i] != 0 && text.length < kTextCapacity; ++i) {
        text.bytes[text.length++] = zeroTerminated[i];
    }
}

void AppendByte(Text& text, char byte) {
    if (text.length < kTextCapacity) text.bytes[text.length++] = byte;
}

namespace {

// The magnitude divided by 10 in four steps of 16 bits, each within 32-bit arithmetic:
// a 16-bit machine has no 64-bit division of its own, and its library's takes room.
uint32_t DivideByTen(uint64_t& magnitude) {
    uint64_t quotient = 0;
    uint32_t remainder = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        uint32_t part = remainder << 16 | static_cast<uint32_t>(magnitude >> shift & 0xFFFF);
        quotient |= static_cast<uint64_t>(part / 10) << shift;
        remainder = part % 10;
    }
    magnitude = quotient;
    return remainder;
}

}  // namespace

void AppendDecimal(Text& text, int64_t number) {
    // Negated as unsigned so that the most negative number has a magnitude too.
    uint64_t magnitude = number < 0 ? 0u - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + DivideByTen(magnitude));
    } while (magnitude != 0);
    if (number < 0) AppendByte(text, '-');
    while (count > 0) AppendByte(text, digits[--count]);
}

bool Equals(const Text& a, const Text& b) {
    if (a.length != b.length) return false;
    for (int i = 0; i < a.length; ++i) {
        if (a.bytes[i] != b.bytes[i]) return false;
    }
    return true;
}

bool Equals(const Text& a, const char* zeroTerminated) {
    int i = 0;
    for (; i < a.length; ++i) {
        // The zero test comes first so that a shorter string is not read past its end.
        if (zeroTerminated[i] == 0 || a.bytes[i] != zeroTerminated[i]) return false;
    }
    return zeroTerminated[i] == 0;
}

int FindInText(const Text& text, const Text& needle, int from) {
    // An empty needle matches at `from` itself, as long as that is not beyond the length.
    for (int at = from; at + needle.length <= text.length; ++at) {
        int i = 0;
        while (i < needle.length && text.bytes[at + i] == needle.bytes[i]) ++i;
        if (i == needle.length) return at;
    }
    return -1;
}

int FindByte(const Text& text, char byte, int from) {
    for (int i = from; i < text.length; ++i) {
        if (text.bytes[i] == byte) return i;
    }
    return -1;
}

Text Slice(const Text& text, int from, int count) {
    Text part;
    // The count is not reduced with it: from -2 with count 3 gives the first three bytes.
    if (from < 0) from = 0;
    for (int i = from; i < text.length && part.length < count; ++i) part.bytes[part.length++] = text.bytes[i];
    return part;
}

void EraseBytes(Text& text, int from, int count) {
    if (from < 0 || from >= text.length || count <= 0) return;
    if (count > text.length - from) count = text.length - from;
    // Moving front to back is what lets the ranges overlap.
    for (int i = from; i + count < text.length; ++i) text.bytes[i] = text.bytes[i + count];
    text.length = static_cast<uint8_t>(text.length - count);
}

void InsertText(Text& text, int at, const Text& insert) {
    // Joined apart, so `insert` may be `text` itself. A negative `at` inserts in front, one past
    // the end appends.
    Text joined = Slice(text, 0, at);
    Append(joined, insert);
    Append(joined, Slice(text, at));
    text = joined;
}

bool CopyToZ(const Text& text, char* out) {
    bool whole = true;
    for (int i = 0; i < text.length; ++i) {
        out[i] = text.bytes[i];
        if (out[i] == 0) whole = false;
    }
    out[text.length] = 0;
    return whole;
}

int Length(const char* zeroTerminated) {
    int length = 0;
    while (zeroTerminated[length] != 0) ++length;
    return length;
}
