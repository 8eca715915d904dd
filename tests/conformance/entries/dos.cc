// The conformance suite over the DOS binding (tests/conformance/conformance.h), as a .COM
// program that DOSBox runs: the start-up code calls DosMain as for ORVANE.COM.

#include "platform/dos/dos_binding.h"
#include "tests/conformance/conformance.h"

namespace {

// What DOS does when it meets a Ctrl-C: INT 23h, which the binding took over.
bool SendCtrlC() {
    asm volatile("int $0x23" ::: "memory");
    return true;
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
    static dos::DosBinding binding;
    RunConformance(binding, '\\', {SendCtrlC, 0});
}
