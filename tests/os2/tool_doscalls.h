// The OS/2 calls of the test programs beyond the program's own (tool_ordinals.h), with
// what they need beside platform/os2/doscalls.h.
#pragma once

#include "platform/os2/doscalls.h"

typedef ULONG PID;

// DosKillProcess's action.
#define DKP_PROCESSTREE 0
#define DKP_PROCESS 1

#define DOSCALL(ordinal, result, name, parameters) extern "C" result APIENTRY name parameters;
#include "tests/os2/tool_ordinals.h"
#undef DOSCALL
