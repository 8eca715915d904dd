// The conformance suite over the Windows binding (tests/conformance/conformance.h).

#include "platform/win32/win32_binding.h"
#include "tests/conformance/conformance.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Every process of the console gets it; without a console (under Wine: none to be had,
// or its console of a terminal) there is none to send.
bool SendBreak() { return GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) != 0; }

}  // namespace

int main() {
    win32::Win32Binding binding;
    RunConformance(binding, '\\', {SendBreak, 0});
}
