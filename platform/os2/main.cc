#include "platform/os2/os2_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

namespace {

constexpr Deliverable kProgram = {"orvane-os2", "README.md", true};

}  // namespace

// The arguments come from the process's information block, not from main.
int main() {
    os2::Os2Binding binding;
    PlatformServices platform(binding);
    RunState run(platform);
    RunOrvane(run, kProgram);
}
