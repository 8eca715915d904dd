// The conformance suite over the OS/2 binding (tests/conformance/conformance.h).

#include "platform/os2/doscalls.h"
#include "platform/os2/os2_binding.h"
#include "tests/conformance/conformance.h"

namespace {

// Ctrl+C, as another process would send it.
bool SendInterrupt() {
    PTIB thread = nullptr;
    PPIB process = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != NO_ERROR) return false;
    return DosSendSignalException(process->pib_ulpid, XCPT_SIGNAL_INTR) == NO_ERROR;
}

}  // namespace

// The arguments come from the process's information block, not from main.
int main() {
    os2::Os2Binding binding;
    RunConformance(binding, '\\', {SendInterrupt, 0});
}
