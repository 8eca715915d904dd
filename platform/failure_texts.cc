#include "platform/failure_texts.h"

namespace {

void AppendNumber(Text& text, int32_t value) {
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        AppendByte(text, '-');
        magnitude = 0u - magnitude;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) AppendByte(text, digits[--count]);
}

}  // namespace

Text FailureText(int32_t status) {
    switch (status) {
        case 2: return "File not found";
        case 3: return "Invalid filename";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        case 100: return "Read beyond end of file";
        case 101: return "Disk full";
        default: break;
    }
    Text text = "I/O error ";
    AppendNumber(text, status);
    return text;
}
