#include "platform/os2/os2_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

namespace {

constexpr Deliverable kProgram = {"ORVANE", "README.TXT", true};

}  // namespace

// Called by the entry (os2_start.S); the arguments come from the process's information
// block. The run's state lies in zero-filled storage, not on the stack: OS/2 grows a
// stack a page at a time, so no frame may reach the size of a page, and RunState is larger.
int main() {
    static os2::Os2Binding binding;
    static PlatformServices platform(binding);
    static RunState run(platform);
    RunOrvane(run, kProgram);
}
