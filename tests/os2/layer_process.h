// What the loader tells the layer of the program it runs, for the process calls.
#pragma once

#include <string>

// The command line that DosGetInfoBlocks gives from now on: the program name, a zero,
// the parameters, a zero and one more zero. Unset, the layer makes it from this
// process's own arguments (a program of this machine linked with the layer).
void SetProcessCommandLine(const std::string& commandLine);

// The loader that DosExecPgm starts an LX program under; unset, an LX program cannot be
// started (ERROR_BAD_EXE_FORMAT).
void SetLxLoader(const std::string& path);
