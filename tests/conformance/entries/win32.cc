// The conformance suite over the Windows binding (tests/conformance/conformance.h).

#include "platform/win32/win32_binding.h"
#include "tests/conformance/conformance.h"

int main() {
    win32::Win32Binding binding;
    RunConformance(binding, '\\');
}
