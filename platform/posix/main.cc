#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"
#include "platform/services/platform_services.h"
#include "run/run_driver.h"

namespace {

constexpr Deliverable kProgram = {"orvane", "man orvane", true};

}  // namespace

int main(int argc, char** argv) {
    posix::OpenClosedStandardStreams();
    posix::IgnoreWriteSignals();
    posix::NoteStopRequests();
    posix::PosixBinding binding(argc, argv);
    PlatformServices platform(binding);
    RunState run(platform);
    RunOrvane(run, kProgram);
}
