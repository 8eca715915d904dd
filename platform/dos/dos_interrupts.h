// The interrupt vectors ORVANE.COM takes over, and the end of the run, which puts the
// system's own back (dos_interrupts.cc).
#pragma once

#include <stdint.h>

namespace dos {

// Saves the 19 vectors the program keeps and installs its own handlers.
void TakeOverVectors();
// Exchanges the saved set with the installed one, around every child program.
void SwapVectors();
// A Ctrl-C or Ctrl-Break came while the program's own handlers were in place, or
// NoteStopRequest was called.
bool StopWasRequested();
void NoteStopRequest();
// Ends the run with the exit code, the system's vectors back in place and the index
// memory given back.
[[noreturn]] void EndProgram(uint8_t exitCode);

}  // namespace dos
