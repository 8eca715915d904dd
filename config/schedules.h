// Schedules at the end of an AREA line: DAILY, WEEKLY, MONTHLY, YEARLY with day lists.
#pragma once

#include <stdint.h>

#include "platform/services/platform_services.h"
#include "platform/text.h"

// True when the text holds a schedule word anywhere, also inside a longer word.
bool IsScheduleWord(const Text& text);
// True when the (upper-case) schedule allows today; reads CurrentDate once.
bool IsDueToday(PlatformServices& platform, const Text& text);
// True when a number of the list equals n; reports entries that are not numbers.
bool DayInList(PlatformServices& platform, const Text& list, int32_t n);
