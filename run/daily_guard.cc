#include "run/daily_guard.h"

#include "state/own_files.h"

bool MayRunToday(PlatformServices& platform) {
    CalendarDate today = platform.CurrentDate();
    DirEntry flag;
    platform.SearchFirst(kWorkFlagName, kMaskEveryEntry, flag);
    if (platform.LastSystemError() != 0) return true;
    DateTimeParts written = UnpackDateTime(flag.PackedTime);
    return !(written.Year == today.Year && written.Month == today.Month && written.Day == today.Day);
}

void RewriteWorkFlag(PlatformServices& platform, RunLog& log) {
    TextFile flag;
    platform.BindFile(flag, kWorkFlagName);
    platform.CreateOwnFile(flag);
    if (platform.TakeIoStatus() != 0) {
        ConsoleUndoneLine(platform, log, "Error rewriting work flag!..");
        platform.CheckIoStatus();
        return;
    }
    platform.CloseFileChecked(flag);
}
