#include "config/schedules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/line_words.h"
#include "unit/test_binding.h"

namespace {

// "Ошибка в записи даты.." in CP866.
const std::string kBadDateEntry = "\x8e\xe8\xa8\xa1\xaa\xa0 \xa2 \xa7\xa0\xaf\xa8\xe1\xa8 \xa4\xa0\xe2\xeb..";

// The two are independent: a day can be due and still have a bad entry reported on the way to the
// match.
struct Outcome {
    bool due;
    int messages;
};

// IsDueToday's answer alone.
bool Due(PlatformServices& platform, const char* schedule) {
    bool readable = false;
    return IsDueToday(platform, schedule, readable);
}

constexpr Outcome kDue{true, 0};
constexpr Outcome kNotDue{false, 0};

struct Day {
    int year, month, day;
};

// Tuesday 1, Sunday 6 and Monday 7 January 2002.
const Day kJanuary2002[] = {{2002, 1, 1}, {2002, 1, 6}, {2002, 1, 7}};

// The outcomes stand in the order of kJanuary2002: Tuesday, Sunday, Monday.
struct ThreeDayCase {
    const char* schedule;
    Outcome onDay[3];
};

// GoogleTest finds this by its name and the argument's type, so it has to stay in the namespace of
// ThreeDayCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ThreeDayCase& c, std::ostream* out) { *out << "[" << c.schedule << "]"; }

class ThreeDaysTest : public ::testing::TestWithParam<ThreeDayCase> {};

TEST_P(ThreeDaysTest, DueAndReportedAsScheduled) {
    const ThreeDayCase& c = GetParam();
    for (int i = 0; i < 3; ++i) {
        const Day& d = kJanuary2002[i];
        TestBinding binding;
        binding.SetClock(d.year, d.month, d.day);
        PlatformServices platform(binding);
        EXPECT_EQ(c.onDay[i].due, Due(platform, c.schedule)) << "[" << c.schedule << "] on " << d.day;
        std::vector<std::string> lines = binding.ConsoleLines();
        EXPECT_EQ(std::vector<std::string>(c.onDay[i].messages, kBadDateEntry), lines)
            << "[" << c.schedule << "] on " << d.day;
    }
}

// Weekdays count from 0 for Sunday. A word alone means Monday, the 1st of the month or 1 January.
// In "WEEKLY 1 X" Tuesday passes the 1, reports X and finds 0 no match; Sunday reports X too but
// matches its 0; Monday stops at the 1 and reports nothing. Numbers no calendar has, such as
// MONTHLY 32, match nothing and are not reported. "$6" is read as hexadecimal and "+7" as plain 7.
INSTANTIATE_TEST_SUITE_P(January2002, ThreeDaysTest,
    ::testing::Values(
        ThreeDayCase{"DAILY", {kDue, kDue, kDue}},
        ThreeDayCase{"WEEKLY", {kNotDue, kNotDue, kDue}},
        ThreeDayCase{"WEEKLY 2 4", {kDue, kNotDue, kNotDue}},
        ThreeDayCase{"WEEKLY 0 6", {kNotDue, kDue, kNotDue}},
        ThreeDayCase{"MONTHLY", {kDue, kNotDue, kNotDue}},
        ThreeDayCase{"MONTHLY 6 7", {kNotDue, kDue, kDue}},
        ThreeDayCase{"YEARLY", {kDue, kNotDue, kNotDue}},
        ThreeDayCase{"YEARLY 2002 2004", {kDue, kNotDue, kNotDue}},
        ThreeDayCase{"YEARLY 2003", {kNotDue, kNotDue, kNotDue}},
        // X is read past the 1 and then counts as 0, Sunday.
        ThreeDayCase{"WEEKLY 1 X", {{false, 1}, {true, 1}, {true, 0}}},
        // Behind two blanks an entry is read twice, and so reported twice.
        ThreeDayCase{"WEEKLY 2  X", {kDue, {true, 1}, {false, 2}}},
        // A year list is read on every day, not only on 1 January.
        ThreeDayCase{"YEARLY X", {{false, 1}, {false, 1}, {false, 1}}},
        // DAILY must be the whole text.
        ThreeDayCase{"DAILY ", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"DAILY 1 6 7", {kNotDue, kNotDue, kNotDue}},
        // A blank after the word leaves an empty list: never due, nothing reported.
        ThreeDayCase{"WEEKLY ", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"MONTHLY ", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"YEARLY ", {kNotDue, kNotDue, kNotDue}},
        // Two blanks at the end leave one more entry, an empty one.
        ThreeDayCase{"WEEKLY 1  ", {{false, 1}, {true, 1}, kDue}},
        ThreeDayCase{"WEEKLY 7", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"WEEKLY 0", {kNotDue, kDue, kNotDue}},
        ThreeDayCase{"MONTHLY 0 32", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"MONTHLY $6 +7", {kNotDue, kDue, kDue}},
        ThreeDayCase{"MONTHLY 01", {kDue, kNotDue, kNotDue}},
        ThreeDayCase{"YEARLY 1", {kNotDue, kNotDue, kNotDue}},
        // A list that repeats the word reads as the word alone.
        ThreeDayCase{"WEEKLY WEEKLY", {kNotDue, kNotDue, kDue}},
        // Holding a schedule word without beginning with it is never due.
        ThreeDayCase{"WEEKLYNEWS", {kNotDue, kNotDue, kNotDue}},
        ThreeDayCase{"NEWS WEEKLY 2", {kNotDue, kNotDue, kNotDue}}));

TEST(IsDueTodayTest, YearAndMonthListsOnOtherDates) {
    const struct {
        const char* schedule;
        Day date;
        bool due;
    } cases[] = {
        {"MONTHLY 31", {2002, 1, 31}, true},
        {"MONTHLY 31", {2002, 4, 30}, false},
        {"YEARLY", {2003, 1, 1}, true},
        {"YEARLY", {2003, 2, 1}, false},
        {"YEARLY 2003", {2003, 1, 1}, true},
        {"YEARLY 2002", {2002, 2, 1}, false},
        {"YEARLY 2002", {2002, 12, 1}, false},
        {"DAILY", {2026, 12, 22}, true},
    };
    for (const auto& c : cases) {
        TestBinding binding;
        binding.SetClock(c.date.year, c.date.month, c.date.day);
        PlatformServices platform(binding);
        EXPECT_EQ(c.due, Due(platform, c.schedule))
            << "[" << c.schedule << "] on " << c.date.day << "." << c.date.month << "." << c.date.year;
    }
}

// Looks for a word anywhere in the text, which is wider than being due: WEEKLYNEWS is found here,
// while IsDueToday never finds it due.
TEST(IsScheduleWordTest, FindsTheWordsAnywhereInAnyCase) {
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"", false},          {"DAILY", true},    {"weekly 1", true}, {"Monthly", true},
        {"YEARLY 2002", true}, {"WEEKLYNEWS", true}, {"xmonthlyx", true}, {"NEWS 3 900", false},
        {"WEEK LY", false},    {"MONTH", false},    {"DAYLY", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, IsScheduleWord(c.text)) << "[" << c.text << "]";
}

// A schedule that can't be read is one that no date makes due; each of these forms is
// one, and none of the others is, though some of them never come either (MONTHLY 32).
TEST(IsDueTodayTest, OnlyFormsThatNoDateMakesDueCannotBeRead) {
    const struct {
        const char* schedule;
        bool readable;
    } cases[] = {
        {"DAILY", true},       {"WEEKLY", true},       {"WEEKLY 1 4", true},   {"WEEKLY X", true},
        {"WEEKLY WEEKLY", true}, {"MONTHLY 32", true}, {"WEEKLY 7", true},     {"YEARLY 1990", true},
        {"YEARLY 2027", true}, {"WEEKLY 1  ", true},   {"0 WEEKLY 0", false},  {"0 5 DAILY", false},
        {"WORD DAILY", false}, {"WEEKLYNEWS", false},  {"XMONTHLY 1", false},  {"DAILY ", false},
        {"DAILY 1", false},    {"WEEKLY ", false},     {"MONTHLY  ", false},   {"YEARLY ", false},
    };
    for (const auto& c : cases) {
        // Every weekday, every day of the month and the first of January.
        TestBinding binding;
        PlatformServices platform(binding);
        bool everDue = false;
        for (int day = 1; day <= 31; ++day) {
            binding.SetClock(2027, 1, day);
            bool readable = !c.readable;
            everDue = IsDueToday(platform, c.schedule, readable) || everDue;
            EXPECT_EQ(c.readable, readable) << "[" << c.schedule << "] on " << day;
        }
        if (!c.readable) EXPECT_FALSE(everDue) << "[" << c.schedule << "]";
    }
}

TEST(DayInListTest, StopsAtTheFirstMatch) {
    TestBinding binding;
    PlatformServices platform(binding);
    // The 3 matches before X is read, so nothing is reported. Looking for 4 reads on, reports X
    // and finds its 0 no match.
    EXPECT_TRUE(DayInList(platform, "3 X", 3));
    EXPECT_TRUE(binding.ConsoleLines().empty());
    EXPECT_FALSE(DayInList(platform, "3 X", 4));
    EXPECT_EQ(std::vector<std::string>{kBadDateEntry}, binding.ConsoleLines());
}

TEST(DayInListTest, BadEntryCountsAsZero) {
    TestBinding binding;
    PlatformServices platform(binding);
    EXPECT_TRUE(DayInList(platform, "X", 0));
    EXPECT_TRUE(DayInList(platform, "5 99999999999", 0));  // out of range is not a number
    EXPECT_EQ(2u, binding.ConsoleLines().size());
    // An empty list has no entry that could count as 0, so even 0 is not found, and the number of
    // messages stays at 2.
    EXPECT_FALSE(DayInList(platform, "", 0));
    EXPECT_EQ(2u, binding.ConsoleLines().size());
}

// The lookup clears the status of its own failed message, so a console that cannot be written does
// not end the run later.
TEST(DayInListTest, ConsoleThatFailsLeavesNoFailure) {
    const FaultRule messageFails{FaultKind::Write, 1, kWriteFault};
    TestBinding binding;
    PlatformServices platform(binding);
    binding.SetFault(messageFails);
    EXPECT_FALSE(DayInList(platform, "X", 1));
    // Shows that the message was really attempted and failed; without this the test would also
    // pass if nothing had been written.
    EXPECT_TRUE(binding.FaultMet());
    EXPECT_EQ(0, platform.TakeIoStatus());
}

// The counterpart of the test above: a failure that was pending before the lookup is not swallowed
// with the message's own. Writing to a file that was bound but not opened leaves 103, and the run
// ends with that code.
TEST(DayInListDeathTest, FailurePendingFromElsewhereEndsTheRunAtTheMessage) {
    TestBinding binding;
    PlatformServices platform(binding);
    EXPECT_EXIT(
        {
            binding.ConsoleToStandardError();  // the report goes where the death test reads
            TextFile closed;
            platform.BindFile(closed, "closed.txt");
            platform.WriteLine(closed, "left pending");
            DayInList(platform, "X", 1);
        },
        ::testing::ExitedWithCode(kFileNotOpen), "Runtime error 103");
}

}  // namespace
