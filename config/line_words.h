// The word helpers every parser of the program uses. The blank (20h) is the only word
// separator and the double quote (22h) the only quoting character, with no escape.
#pragma once

#include <stdint.h>

#include "platform/text.h"

// Latin a-z and CP866 Cyrillic а-п, р-я to capitals; every other byte unchanged.
Text UpperText(const Text& text);
void TrimLeadingBlanks(Text& text);
// The first word, leading blanks skipped; the whole text when it holds no blank.
Text FirstWord(const Text& text);
// What follows the first word, blanks between removed; a one-word text gives itself.
Text RestOfLine(const Text& text);
// The quoted value of the text after a keyword or option name (see line_words.cc).
void QuotedValue(const Text& text, Text& destination);
// 1 plus one for every maximal run of blanks.
int32_t WordCount(const Text& text);
// Replaces the first occurrence of macro (given in capitals) in target, found without
// regard to letter case, by value. False when the result had to be cut at 255 bytes.
bool ReplaceMacro(const Text& value, const Text& macro, Text& target);
// A macro name in capitals and the text that stands for it.
struct MacroValue {
    const char* Macro;
    const Text* Value;
};
// The form with the first occurrence of each macro replaced by its value. Every place is
// found in the form as written, before any value goes in, so a value that holds a macro's
// text comes through as it is. False when the result had to be cut at 255 bytes.
bool FillMacros(const Text& form, const MacroValue* macros, int count, Text& result);
// The value of a decimal or $hexadecimal number word, else 0.
int32_t WordValue(const Text& word);
// True when WordValue reads the word as a number (a number word of value 0 included).
bool IsNumberWord(const Text& word);
void DropFirstWord(Text& text);
// Whether the line is END, in any letter case.
bool IsEndLine(const Text& line);
// Whether the line's first word, leading blanks skipped, is keyword (given in capitals)
// in any letter case.
bool FirstWordIs(const Text& line, const char* keyword);
