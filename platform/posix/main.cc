#include "platform/platform_services.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"
#include "run/run_driver.h"

int main(int argc, char** argv) {
    OpenClosedStandardStreams();
    IgnoreBrokenPipes();
    PosixBinding binding(argc, argv);
    PlatformServices platform(binding);
    RunOrvane(platform);
}
