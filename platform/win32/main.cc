#include "platform/services/platform_services.h"
#include "platform/win32/win32_binding.h"
#include "run/run_driver.h"

namespace {

constexpr Deliverable kProgram = {"orvane-win32", "README.TXT", true};

}  // namespace

// The binding saves the console window's title before the run's first step; every end
// of the program, through the binding, puts it back.
int main() {
    win32::Win32Binding binding;
    PlatformServices platform(binding);
    RunState run(platform);
    RunOrvane(run, kProgram);
}
