// The files a run keeps in the current directory, whatever the configuration's name.
// A directory scan passes every one of them over (see directory_scan.cc).
#pragma once

constexpr char kLogFileName[] = "hatch.log";
constexpr char kWorkFileName[] = "orvane.tmp";
constexpr char kWorkFlagName[] = "EVERYDAY.FLG";
constexpr char kLockFileName[] = "orvane.lck";
// The new configuration of a run during which someone else changed the configuration.
constexpr char kRejectedFileName[] = "orvane.rej";
