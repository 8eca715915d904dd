#include "platform/dos/dos_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

namespace {

// DOS runs one program at a time: there is no second run to keep out.
// A command tail holds at most 126 bytes: no argument reaches the 255 that others refuse.
constexpr Deliverable kProgram = {"ORVANE", "README.TXT", false,
                                  "Any other argument is refused; DOS hands over at most 126 bytes of them."};

}  // namespace

// Called by the start-up code (dos_start.S) on the program's own stack.
extern "C" [[noreturn]] void DosMain() {
    static dos::DosBinding binding;
    static PlatformServices platform(binding);
    static RunState run(platform);  // off the stack, which the logic's call chain needs
    RunOrvane(run, kProgram);
}
