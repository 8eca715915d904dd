// Starting a batch file through the system's command interpreter, where the system
// starts only programs: DOS runs a .BAT through COMMAND.COM, OS/2 a .CMD through CMD.EXE.
#pragma once

#include "platform/text.h"

// Whether the name ends in the extension (".BAT"), without regard to letter case.
bool HasExtension(const char* name, const char* extension);
// "/C " + the batch file + a blank + its tail: what the interpreter is given to run it.
// False when that does not fit a text whole.
bool InterpreterTail(const char* batchFile, const char* tail, Text& interpreterTail);
