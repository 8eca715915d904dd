// The conformance suite over the POSIX binding (tests/conformance/conformance.h).

#include <signal.h>

#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"
#include "tests/conformance/conformance.h"

namespace {

bool SendTerminate() { return raise(SIGTERM) == 0; }

}  // namespace

int main(int argc, char** argv) {
    posix::NoteStopRequests();
    posix::PosixBinding binding(argc, argv);
    RunConformance(binding, '/', {SendTerminate, SIGTERM});
}
