#include "platform/system_facts.h"

#include "platform/error_codes.h"
#include "platform/version.h"

Text BannerOf(const SystemFacts& facts) {
    Text banner = "Orvane {v";
    Append(banner, kOrvaneVersion);
    AppendByte(banner, '.');
    Append(banner, facts.SystemTag);
    Append(banner, ".Alpha}");
    return banner;
}

// A status that is one of the codes the run ends with by itself gives 1, so that each of
// those keeps one meaning for a scheduler.
int FailureExitCode(const SystemFacts& facts, int32_t status) {
    if (facts.ExitAfterFailure == FailureExit::One) return kExitNothingDone;
    bool ownCode = status == kExitDoneWithErrors || status == kExitUsage || status == kExitNoLock ||
                   status == kExitRunInProgress;
    if (ownCode) return kExitNothingDone;
    return status > 255 ? 255 : status;
}
