#include "state/status_title.h"

uint8_t MapTitleChar(uint8_t c) {
    // Later rules override earlier ones for the same byte.
    uint8_t mapped = c;
    if (c >= 0x80 && c <= 0xAF) mapped = static_cast<uint8_t>(c + 0x40);
    if (c >= 0xE0 && c <= 0xEF) mapped = static_cast<uint8_t>(c + 0x10);
    if (c == 0xF0) mapped = 0xA8;
    if (c == 0xF1) mapped = 0xB8;
    if (c == 0xFE) mapped = 0x20;
    if (c >= 0xB0 && c <= 0xDF) mapped = 0x20;  // box drawing and blocks become blanks...
    if (c == 0xC4) mapped = 0x2D;               // ...but for the single lines
    if (c == 0xB3 || c == 0xB4 || c == 0xC3) mapped = 0x7C;
    return mapped;
}

Text MapTitleText(const Text& text) {
    Text mapped = text;
    for (int i = 0; i < mapped.length; ++i) {
        mapped.bytes[i] = static_cast<char>(MapTitleChar(static_cast<uint8_t>(mapped.bytes[i])));
    }
    return mapped;
}

void SetStatusTitle(PlatformServices& platform, const Text& title) { platform.SetStatusTitle(title); }
