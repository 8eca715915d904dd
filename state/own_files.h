// The files a run keeps: in the current directory whatever the configuration's name,
// and beside the configuration. A directory scan passes every one of them over (see
// directory_scan.cc), and none of them may be the configuration itself.
#pragma once

#include "platform/services/platform_services.h"
#include "platform/text.h"

inline constexpr char kLogFileName[] = "hatch.log";
inline constexpr char kWorkFileName[] = "orvane.tmp";
inline constexpr char kWorkFlagName[] = "EVERYDAY.FLG";
inline constexpr char kLockFileName[] = "orvane.lck";
// The new configuration of a run during which someone else changed the configuration.
inline constexpr char kRejectedFileName[] = "orvane.rej";

// Whether `path` is the configuration or another of the run's files, however it is
// written (SameFile).
bool IsOwnFile(PlatformServices& platform, const Text& config, const Text& path);

// Whether the configuration is one of the run's other files, or, for a file of the run
// that does not exist yet, has its full name: the run would write into its own
// configuration.
bool IsFileOfTheRun(PlatformServices& platform, const Text& config);

// The lock beside the configuration (after its links), which a run takes too when that
// folder is not the current one: nodes in two folders may share one configuration.
Text LockBesideConfiguration(PlatformServices& platform, const Text& config);
