#include "platform/dos/dos_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

// Called by the start-up code (dos_start.S) on the program's own stack.
extern "C" [[noreturn]] void DosMain() {
    static dos::DosBinding binding;
    static PlatformServices platform(binding);
    static RunState run(platform);  // off the 16 KiB stack
    RunOrvane(run);
}
