#include "platform/system_facts.h"

#include "platform/version.h"

Text BannerOf(const SystemFacts& facts) {
    Text banner = "Orvane {v";
    Append(banner, kOrvaneVersion);
    AppendByte(banner, '.');
    Append(banner, facts.SystemTag);
    Append(banner, ".Alpha}");
    return banner;
}

int FailureExitCode(const SystemFacts& facts, int32_t status) {
    if (facts.ExitAfterFailure == FailureExit::One) return 1;
    return status > 255 ? 255 : status;
}
