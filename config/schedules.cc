#include "config/schedules.h"

#include "config/line_words.h"

namespace {

// "Ошибка в записи даты.." in CP866.
const char kBadDateEntry[] = "\x8e\xe8\xa8\xa1\xaa\xa0 \xa2 \xa7\xa0\xaf\xa8\xe1\xa8 \xa4\xa0\xe2\xeb..";

}  // namespace

bool IsScheduleWord(const Text& text) {
    Text upper = UpperText(text);
    return FindInText(upper, "DAILY") >= 0 || FindInText(upper, "WEEKLY") >= 0 || FindInText(upper, "MONTHLY") >= 0 ||
           FindInText(upper, "YEARLY") >= 0;
}

bool IsDueToday(PlatformServices& platform, const Text& text, bool& readable) {
    CalendarDate today = platform.CurrentDate();
    bool due = Equals(UpperText(text), "DAILY");
    readable = due;
    Text word = FirstWord(text);
    Text list = RestOfLine(text);
    // The rest of a one-word text is that word again: then there is no list to read.
    bool alone = Equals(list, word);
    // Only a word with its list, or alone, can be due: not one with blanks after it.
    bool listed = alone || !list.IsEmpty();
    if (Equals(word, "YEARLY")) {
        readable = listed;
        // The list is read, and its bad entries reported, on every day of the year.
        bool yearListed = alone || DayInList(platform, list, today.Year);
        due = yearListed && today.Month == 1 && today.Day == 1;
    } else if (Equals(word, "MONTHLY")) {
        readable = listed;
        due = alone ? today.Day == 1 : DayInList(platform, list, today.Day);
    } else if (Equals(word, "WEEKLY")) {
        readable = listed;
        due = alone ? today.DayOfWeek == 1 : DayInList(platform, list, today.DayOfWeek);
    }
    return due;
}

// Only the first blank after an entry is cut off, so an entry behind two blanks is read
// twice; the answer stays the same, a bad one is reported twice.
bool DayInList(PlatformServices& platform, const Text& list, int32_t n) {
    Text rest = list;
    while (!rest.IsEmpty()) {
        Text entry = FirstWord(rest);
        if (!IsNumberWord(entry)) {
            platform.ConsoleWriteLine(kBadDateEntry);
            platform.CheckIoStatus();
        }
        if (WordValue(entry) == n) return true;
        int blank = FindByte(rest, ' ');
        if (blank < 0) break;
        EraseBytes(rest, 0, blank + 1);
    }
    return false;
}
