// The DOSCALLS functions that only the test programs of tests/os2/ call, in the form of
// platform/os2/doscalls_ordinals.h: the LX writer and the loader take both lists, the
// header check of orvane-os2.exe the program's alone.
//
// Included by tool_doscalls.h, and by whoever else defines DOSCALL; no include guard.

// Makes a directory; ERROR_ACCESS_DENIED when the name is taken.
DOSCALL(270, APIRET, DosCreateDir, (PCSZ pszDirName, PEAOP2 peaop2))
// Ends a process (DKP_PROCESS) or it and its descendants (DKP_PROCESSTREE).
DOSCALL(235, APIRET, DosKillProcess, (ULONG action, PID pid))
// Gives the processor up for at least that many milliseconds.
DOSCALL(229, APIRET, DosSleep, (ULONG msec))
