// Dates and times as the logic sees them, and the packed DOS form of a file's time.
#pragma once

#include <stdint.h>

struct DateTimeParts {
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

struct CalendarDate {
    uint16_t Year = 0, Month = 0, Day = 0, DayOfWeek = 0;  // DayOfWeek 0 is Sunday
};

struct TimeOfDay {
    uint16_t Hour = 0, Minute = 0, Second = 0, Hundredths = 0;
};

// Bits 31-25 year - 1980, 24-21 month, 20-16 day, 15-11 hour, 10-5 minute, 4-0 second / 2.
DateTimeParts UnpackDateTime(uint32_t packed);
uint32_t PackDateTime(const DateTimeParts& parts);
