// Schedules at the end of an AREA line: DAILY, WEEKLY, MONTHLY, YEARLY with day lists.
#pragma once

#include <stdint.h>

#include "platform/services/platform_services.h"
#include "platform/text.h"

// True when the text holds a schedule word anywhere, also inside a longer word.
bool IsScheduleWord(const Text& text);
// True when the (upper-case) schedule allows today; reads CurrentDate once. Asked of a
// text that holds a schedule word, `readable` says whether any date could make it due
// as far as its form goes: not when it does not begin with a schedule word standing
// alone, when DAILY has something after it, or when the word has only blanks after it.
// A right form whose days never come (MONTHLY 32) reads.
bool IsDueToday(PlatformServices& platform, const Text& text, bool& readable);
// True when a number of the list equals n; reports entries that are not numbers.
bool DayInList(PlatformServices& platform, const Text& list, int32_t n);
