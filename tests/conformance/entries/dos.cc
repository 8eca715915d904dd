// The conformance suite over the DOS binding (tests/conformance/conformance.h), as a .COM
// program that DOSBox runs: the start-up code calls DosMain as for ORVANE.COM.

#include "platform/dos/dos_binding.h"
#include "tests/conformance/conformance.h"

extern "C" [[noreturn]] void DosMain() {
    static dos::DosBinding binding;
    RunConformance(binding, '\\');
}
