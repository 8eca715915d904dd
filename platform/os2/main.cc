#include "platform/os2/os2_binding.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

// The arguments come from the process's information block, not from main.
int main() {
    os2::Os2Binding binding;
    PlatformServices platform(binding);
    RunState run(platform);
    RunOrvane(run);
}
