// The program's entry once a system has set up its binding: one whole run.
#pragma once

#include "platform/services/platform_services.h"
#include "run/command_line.h"
#include "state/run_state.h"

// `run` is fresh, made over the system's PlatformServices. The caller keeps it off the
// stack where the stack is small (DOS): it holds the run's files and settings, and every
// byte of it on the stack would lie under the deepest call chain.
[[noreturn]] void RunOrvane(RunState& run, const Deliverable& program);
