// The conformance suite over the POSIX binding (tests/conformance/conformance.h).

#include "platform/posix/posix_binding.h"
#include "tests/conformance/conformance.h"

int main(int argc, char** argv) {
    posix::PosixBinding binding(argc, argv);
    RunConformance(binding, '/');
}
