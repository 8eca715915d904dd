// The words of a command line, as Windows and OS/2 programs take them apart and as the
// POSIX binding splits a tail into the hatch program's arguments: bytes 01h to 20h
// separate words; a double quote runs to the next one (or the end), may hold blanks and
// is dropped; a pair of double quotes at the start of a word is skipped.
#pragma once

#include "platform/text.h"

// Reads the word that starts at or after `at` and moves `at` past it; false when only
// separators remain. A word longer than a text holds comes back cut; `length` is the
// number of bytes it has whole.
bool NextCommandWord(const char*& at, Text& word, uint32_t& length);
bool NextCommandWord(const char*& at, Text& word);
