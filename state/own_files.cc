#include "state/own_files.h"

namespace {

// The run's files other than the configuration: five in the current directory, two
// beside the configuration.
constexpr int kOtherOwnFiles = 7;

Text OtherOwnFile(PlatformServices& platform, const Text& config, int which) {
    switch (which) {
        case 0: return kWorkFileName;
        case 1: return kLogFileName;
        case 2: return kWorkFlagName;
        case 3: return kLockFileName;
        case 4: return kRejectedFileName;
        case 5: return platform.ReplacementCopyName(config);
        default: return LockBesideConfiguration(platform, config);
    }
}

}  // namespace

bool IsOwnFile(PlatformServices& platform, const Text& config, const Text& path) {
    if (platform.SameFile(path, config)) return true;
    for (int which = 0; which < kOtherOwnFiles; ++which) {
        if (platform.SameFile(path, OtherOwnFile(platform, config, which))) return true;
    }
    return false;
}

bool IsFileOfTheRun(PlatformServices& platform, const Text& config) {
    for (int which = 0; which < kOtherOwnFiles; ++which) {
        Text own = OtherOwnFile(platform, config, which);
        if (own.IsEmpty()) continue;  // a name too long to be made names no file
        if (platform.SameFile(config, own) || platform.SameFullName(config, own)) return true;
    }
    return false;
}

Text LockBesideConfiguration(PlatformServices& platform, const Text& config) {
    return platform.NameBeside(config, kLockFileName);
}
