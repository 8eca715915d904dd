#include "platform/os2/os2_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

namespace {

constexpr Deliverable kProgram = {"ORVANE", "README.TXT", true};

}  // namespace

// Called by the entry (os2_start.S); the arguments come from the process's information
// block. The binding lies on the stack, as the link of the chain of exception handlers it
// holds must; the run's state in zero-filled storage: OS/2 grows a stack a page at a time,
// so no frame may reach half a page (os2_program.cmake), and RunState is larger.
int main() {
    os2::Os2Binding binding;
    PlatformServices platform(binding);
    static RunState run(platform);
    RunOrvane(run, kProgram);
}
