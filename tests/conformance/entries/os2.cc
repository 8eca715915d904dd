// The conformance suite over the OS/2 binding (tests/conformance/conformance.h).

#include "platform/os2/os2_binding.h"
#include "tests/conformance/conformance.h"

// The arguments come from the process's information block, not from main.
int main() {
    os2::Os2Binding binding;
    RunConformance(binding, '\\', {nullptr, 0});
}
