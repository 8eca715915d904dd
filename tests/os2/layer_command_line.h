// OS/2 command lines: the one the layer gives a process of this machine, and the words a
// started program makes of the parameters it is given.
#pragma once

#include <string>
#include <vector>

// The command line as DosGetInfoBlocks gives it: the program name, a zero, the
// arguments joined by blanks (one that holds a blank or a tab, or is empty, in double
// quotes), a zero and one more zero.
std::string Os2CommandLine(const std::vector<std::string>& arguments);

// The arguments an OS/2 program's start-up code makes of its parameters: bytes 01h to
// 20h separate them; a double quote runs to the next one (or the end), may hold blanks
// and is dropped; a pair of double quotes at the start of an argument is skipped.
std::vector<std::string> ParameterWords(const char* parameters);
