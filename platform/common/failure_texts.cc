#include "platform/common/failure_texts.h"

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
    AppendDecimal(text, status);
    return text;
}

namespace {

Text ReportStart(int32_t status) {
    Text text = "Runtime error ";
    // Three digits at least, as 002; a larger status keeps all of its own.
    if (status >= 0 && status < 100) AppendByte(text, '0');
    if (status >= 0 && status < 10) AppendByte(text, '0');
    AppendDecimal(text, status);
    return text;
}

void AppendHex4(Text& text, uint16_t value) {
    const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) AppendByte(text, digits[(value >> shift) & 0xF]);
}

}  // namespace

Text NamedFailureReport(int32_t status) {
    Text text = ReportStart(status);
    Append(text, ": ");
    Append(text, FailureText(status));
    return text;
}

Text CodeLocationReport(int32_t status, uint16_t segment, uint16_t offset) {
    Text text = ReportStart(status);
    Append(text, " at ");
    AppendHex4(text, segment);
    AppendByte(text, ':');
    AppendHex4(text, offset);
    AppendByte(text, '.');
    return text;
}
