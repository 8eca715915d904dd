/*
 * Converts between the packed 32-bit DOS file time and separate fields by shifts and masks;
 * neither direction checks ranges.
 */
#include "platform/date_time.h"

DateTimeParts UnpackDateTime(uint32_t packed) {
    DateTimeParts parts;
    parts.Year = static_cast<uint16_t>(1980 + (packed >> 25));
    parts.Month = static_cast<uint16_t>((packed >> 21) & 0x0F);
    parts.Day = static_cast<uint16_t>((packed >> 16) & 0x1F);
    parts.Hour = static_cast<uint16_t>((packed >> 11) & 0x1F);
    parts.Minute = static_cast<uint16_t>((packed >> 5) & 0x3F);
    parts.Second = static_cast<uint16_t>((packed & 0x1F) * 2);
    return parts;
}

uint32_t PackDateTime(const DateTimeParts& parts) {
    // Nothing is masked, so the year must lie in 1980 to 2107. An odd second is rounded down: 59
    // is stored as 29 and unpacks as 58.
    return (static_cast<uint32_t>(parts.Year - 1980) << 25) | (static_cast<uint32_t>(parts.Month) << 21) |
           (static_cast<uint32_t>(parts.Day) << 16) | (static_cast<uint32_t>(parts.Hour) << 11) |
           (static_cast<uint32_t>(parts.Minute) << 5) | (parts.Second / 2u);
}
