#include "config/line_words.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "unit/test_binding.h"

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

void ExpectEachCase(Text (*operation)(const Text&), std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.expected, S(operation(T(c.input)))) << "input [" << c.input << "]";
    }
}

TEST(UpperTextTest, RaisesLatinAndCp866LettersOnly) {
    ExpectEachCase(UpperText, {
        {"abc xyz", "ABC XYZ"},
        {"", ""},
        // Bytes next to the letter ranges stay.
        {"`{@[", "`{@["},
        // а п р я to А П Р Я; ё, F0h up and the box-drawing bytes B0h-DFh stay.
        {"\xa0\xaf\xe0\xef", "\x80\x8f\x90\x9f"},
        {"\xf0\xf1\xff\xb0\xdf\x9f", "\xf0\xf1\xff\xb0\xdf\x9f"},
    });
}

TEST(FirstWordTest, SkipsLeadingBlanksAndStopsAtTheNextBlank) {
    ExpectEachCase(FirstWord, {
        {"  AREA FILES 10", "AREA"},
        {"END", "END"},
        {"", ""},
        {"   ", ""},
        {"a\tb c", "a\tb"},  // a tab is part of the word
    });
}

TEST(RestOfLineTest, OneWordIsItsOwnRest) {
    ExpectEachCase(RestOfLine, {
        {"FILE  C:\\OUT\\A.ZIP -DELETE", "C:\\OUT\\A.ZIP -DELETE"},
        {"POSTPROG", "POSTPROG"},
        {"  POSTPROG", "POSTPROG"},
        {"A ", ""},
        {"   ", ""},
        {"", ""},
        {"A B  ", "B  "},
    });
}

TEST(QuotedValueTest, QuoteAnywhereChoosesTheQuotedReading) {
    const TextCase cases[] = {
        {" \"New files\" -DELETE", "New files"},
        {" \"abc", "abc"},
        {" \"\"", ""},
        {" \"a\" \"b\"", "a"},
        {" \"  inner  blanks \"", "  inner  blanks "},
        {" plain words", "plain words"},
        {"word rest", "rest"},
        {"word", "word"},
        {"word  ", ""},
        {"x y \"q\" z", "q"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        Text destination = T("left over from before");
        QuotedValue(T(c.input), destination);
        EXPECT_EQ(c.expected, S(destination)) << "input [" << c.input << "]";
    }
}

TEST(WordCountTest, CountsRunsOfBlanksPlusOne) {
    const struct {
        std::string text;
        int32_t count;
    } cases[] = {{"", 1}, {"A", 1}, {"A  B", 2}, {" A", 2}, {"A ", 2}, {"   ", 2}, {" A  B C ", 5}};
    for (const auto& c : cases) EXPECT_EQ(c.count, WordCount(T(c.text))) << "text [" << c.text << "]";
}

// The digits go after what the text holds.
TEST(AppendDecimalTest, DigitsWithMinusAndNoPadding) {
    const struct {
        int64_t number;
        std::string text;
    } cases[] = {
        {7, "7"},
        {0, "0"},
        {-12, "-12"},
        {10, "10"},
        {2147483647, "2147483647"},
        {5000000000LL, "5000000000"},
        {INT64_MAX, "9223372036854775807"},
        {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        Text text = "n=";
        AppendDecimal(text, c.number);
        EXPECT_EQ("n=" + c.text, S(text));
    }
}

TEST(ReplaceMacroTest, ReplacesFirstOccurrenceWhateverItsCase) {
    const struct {
        std::string value, macro, target, expected;
    } cases[] = {
        {"C:\\X.ZIP", "@FILE", "hatch @file area", "hatch C:\\X.ZIP area"},
        {"C:\\X.ZIP", "@FILE", "a @FILE @FILE", "a C:\\X.ZIP @FILE"},
        {"C:\\X.ZIP", "@FILE", "hatch @area", "hatch @area"},
        {"see @DESC", "@DESC", "x @DESC y", "x see @DESC y"},
        {"News", "@AREA", "@Area", "News"},
        {"", "@DESC", "x @DESC y", "x  y"},
        // The rest of the target keeps its case.
        {"v", "@FILE", "Cmd @FiLe Tail", "Cmd v Tail"},
    };
    for (const auto& c : cases) {
        Text target = T(c.target);
        EXPECT_TRUE(ReplaceMacro(T(c.value), T(c.macro), target));
        EXPECT_EQ(c.expected, S(target)) << c.macro << " in [" << c.target << "]";
    }
}

TEST(ReplaceMacroTest, LongResultIsCutAt255) {
    std::string head(239, 'h');
    std::string value(40, 'v');
    Text target = T(head + "@FILE" + std::string(6, 't'));
    ASSERT_EQ(250, target.length);
    EXPECT_FALSE(ReplaceMacro(T(value), T("@FILE"), target));
    EXPECT_EQ(head + std::string(16, 'v'), S(target));
}

TEST(FillMacrosTest, FindsEveryPlaceInTheFormBeforeAnyValueGoesIn) {
    const struct {
        std::string form, file, area, expected;
    } cases[] = {
        {"h -f @FILE -a @AREA", "out/a.zip", "NEWS", "h -f out/a.zip -a NEWS"},
        {"h -f @FILE -a @AREA", "h/@AREA", "NEWS", "h -f h/@AREA -a NEWS"},
        {"h @FILE @AREA", "x@area", "@FILE", "h x@area @FILE"},
        {"h @Area @file", "f", "A", "h A f"},
        {"h @FILE @FILE @AREA @AREA", "f", "A", "h f @FILE A @AREA"},
        {"h @AREA", "f", "A", "h A"},
        {"h", "f", "A", "h"},
        {"@FILE@AREA", "f", "A", "fA"},
    };
    for (const auto& c : cases) {
        Text file = T(c.file);
        Text area = T(c.area);
        const MacroValue macros[] = {{"@FILE", &file}, {"@AREA", &area}};
        Text result = T("left over");
        EXPECT_TRUE(FillMacros(T(c.form), macros, 2, result));
        EXPECT_EQ(c.expected, S(result)) << c.form;
    }
}

TEST(FillMacrosTest, SaysWhenTheResultHadToBeCut) {
    Text value = T(std::string(40, 'v'));
    const MacroValue macros[] = {{"@FILE", &value}};
    Text result;
    EXPECT_TRUE(FillMacros(T(std::string(215, 'h') + "@FILE"), macros, 1, result));
    EXPECT_EQ(255, result.length);
    EXPECT_FALSE(FillMacros(T(std::string(216, 'h') + "@FILE"), macros, 1, result));
    EXPECT_EQ(std::string(216, 'h') + std::string(39, 'v'), S(result));
    EXPECT_FALSE(FillMacros(T("@FILE" + std::string(216, 't')), macros, 1, result));
}

TEST(WordValueTest, ReadsNumberWordsAndGivesZeroForTheRest) {
    const struct {
        std::string word;
        int32_t value;
        bool isNumber;
    } cases[] = {
        {"12", 12, true},
        {"+5", 5, true},
        {"05", 5, true},
        {"-3", -3, true},
        {"0", 0, true},
        {"-0", 0, true},
        {"  12", 12, true},
        {"$A", 10, true},
        {"$a", 10, true},
        {"$0", 0, true},
        {"-$A", -10, true},
        {"$7fffffff", 2147483647, true},
        {"$FFFFFFFF", -1, true},
        {"$80000000", INT32_MIN, true},
        {"$00000000FF", 255, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", INT32_MIN, true},
        {"000000000000002147483647", 2147483647, true},
        // Not numbers.
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"4294967296", 0, false},
        {"99999999999999999999", 0, false},
        {"$100000000", 0, false},
        {"DAILY", 0, false},
        {"1X", 0, false},
        {"12 ", 0, false},
        {"1 2", 0, false},
        {"-", 0, false},
        {"+", 0, false},
        {"$", 0, false},
        {"-$", 0, false},
        {"$G", 0, false},
        {"$-5", 0, false},
        {"+-1", 0, false},
        {"", 0, false},
        {"   ", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, WordValue(T(c.word))) << "word [" << c.word << "]";
        EXPECT_EQ(c.isNumber, IsNumberWord(T(c.word))) << "word [" << c.word << "]";
    }
}

TEST(DropFirstWordTest, RemovesTheWordAndTheBlanksAfterIt) {
    const TextCase cases[] = {
        {"NEWS 3 900", "3 900"},
        {"3  DAILY", "DAILY"},
        {"5", ""},
        {"", ""},
        {"A ", ""},
        {"A B  ", "B  "},
    };
    for (const TextCase& c : cases) {
        Text text = T(c.input);
        DropFirstWord(text);
        EXPECT_EQ(c.expected, S(text)) << "input [" << c.input << "]";
    }
}

}  // namespace
