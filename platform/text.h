// The one text type of the program: at most 255 bytes, length-prefixed, no heap.
// Every operation that would make a text longer cuts it at 255 bytes without notice.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int kTextCapacity = 255;

// Copies `count` bytes that do not overlap, four at a step: for the few bytes of a line,
// where the string instruction a compiler picks for an unknown count is slow to start.
void CopyBytes(void* to, const void* from, uint32_t count);

struct Text {
    uint8_t length = 0;
    char bytes[kTextCapacity];  // only the first `length` bytes mean anything

    Text() {}  // the length alone, even as Text(): the bytes past it mean nothing
    Text(const char* zeroTerminated);  // NOLINT: a quoted literal reads as a text
    // A copy takes the bytes that mean anything: texts are copied for every line read.
    Text(const Text& other) : length(other.length) { CopyBytes(bytes, other.bytes, other.length); }
    Text& operator=(const Text& other) {
        length = other.length;
        if (this != &other) CopyBytes(bytes, other.bytes, other.length);
        return *this;
    }

    char operator[](int i) const { return bytes[i]; }
    bool IsEmpty() const { return length == 0; }
};

void Assign(Text& text, const char* bytes, int count);
void Assign(Text& text, const char* zeroTerminated);  // as Text(zeroTerminated), in place
void Append(Text& text, const Text& tail);
void Append(Text& text, const char* zeroTerminated);
void AppendByte(Text& text, char byte);
// The decimal digits of the number, "-" in front of a negative one.
void AppendDecimal(Text& text, int64_t number);

// The two meanings of upper case. Code page 866: Latin a-z and Russian а-п, р-я become
// capitals, and ё, the box drawing and every other byte stay; the configuration's
// keywords and the names of the systems that fold case go by it. ASCII: Latin a-z alone,
// for what the systems themselves spell in ASCII (program extensions, DOS names).
constexpr char UpperCp866(char byte) {
    uint8_t code = static_cast<uint8_t>(byte);
    if ((code >= 0x61 && code <= 0x7A) || (code >= 0xA0 && code <= 0xAF)) return static_cast<char>(code - 0x20);
    if (code >= 0xE0 && code <= 0xEF) return static_cast<char>(code - 0x50);
    return byte;
}

constexpr char UpperAscii(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 0x20) : byte; }

bool Equals(const Text& a, const Text& b);
bool Equals(const Text& a, const char* zeroTerminated);

// Position of the first occurrence of needle in text at or after from, or -1.
int FindInText(const Text& text, const Text& needle, int from = 0);
int FindByte(const Text& text, char byte, int from = 0);

// Bytes [from, from + count) of text, clipped to its length.
Text Slice(const Text& text, int from, int count = kTextCapacity);
void EraseBytes(Text& text, int from, int count);
// Puts insert at position at, cutting the result at 255 bytes.
void InsertText(Text& text, int at, const Text& insert);

// How many bytes come before the zero that ends the string.
int Length(const char* zeroTerminated);

// Zero-terminated copy for a system call; out must hold kTextCapacity + 1 bytes. False
// when the text holds a zero byte: the system would take the part before it alone, so
// such a name must never reach it.
bool CopyToZ(const Text& text, char* out);
