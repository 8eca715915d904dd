// The DOSCALLS functions orvane-os2 calls, each as
//     DOSCALL(ordinal, result type, name, (parameters))
// with its ordinal in module DOSCALLS, by which the program imports it. This list is the
// one place that names them: doscalls.h declares each call from it, the LX writer
// (scripts/lx_writer.py) imports by its ordinals and refuses any other undefined name,
// and the loader of the tests (tests/os2/) binds each ordinal to the layer's function of
// that name. A new call is one line here (and its function in the layer).
//
// Included by doscalls.h, and by whoever else defines DOSCALL; no include guard.

// The current date and time.
DOSCALL(230, APIRET, DosGetDateTime, (DATETIME* pdt))

// ---- Files ----
DOSCALL(273, APIRET, DosOpen,
        (PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
         ULONG fsOpenMode, PEAOP2 peaop2))
DOSCALL(281, APIRET, DosRead, (HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual))
DOSCALL(282, APIRET, DosWrite, (HFILE hFile, PVOID pBuffer, ULONG cbWrite, PULONG pcbActual))
DOSCALL(256, APIRET, DosSetFilePtr, (HFILE hFile, LONG ib, ULONG method, PULONG ibActual))
DOSCALL(272, APIRET, DosSetFileSize, (HFILE hFile, ULONG cbSize))
// Writes out what the system holds of the file, so that it lies on disk.
DOSCALL(254, APIRET, DosResetBuffer, (HFILE hFile))
DOSCALL(257, APIRET, DosClose, (HFILE hFile))
DOSCALL(259, APIRET, DosDelete, (PCSZ pszFile))
// Fails with ERROR_ACCESS_DENIED when pszNew exists: it never replaces a file.
DOSCALL(271, APIRET, DosMove, (PCSZ pszOld, PCSZ pszNew))
DOSCALL(224, APIRET, DosQueryHType, (HFILE hFile, PULONG pType, PULONG pAttr))

// ---- Directory search and path information ----
// flAttribute: the low byte names the attributes an entry may have (an entry with the
// hidden, system or directory bit outside it is left out); MUST_HAVE_ bits, which the
// binding does not use, name those it must have.
DOSCALL(264, APIRET, DosFindFirst,
        (PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
         ULONG ulInfoLevel))
DOSCALL(265, APIRET, DosFindNext, (HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames))
DOSCALL(263, APIRET, DosFindClose, (HDIR hDir))
DOSCALL(223, APIRET, DosQueryPathInfo, (PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf))
DOSCALL(279, APIRET, DosQueryFileInfo, (HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf))
// At the standard level a date or time given as zero leaves the file's own as it is.
DOSCALL(219, APIRET, DosSetPathInfo,
        (PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, ULONG flOptions))

// ---- Processes ----
// pArg: the program name, a zero, the parameters, two zeros. pEnv 0: the parent's
// environment. pObjname receives the name of the module that made a start fail.
DOSCALL(283, APIRET, DosExecPgm,
        (PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv, PRESULTCODES pRes, PCSZ pName))
DOSCALL(312, APIRET, DosGetInfoBlocks, (PTIB* pptib, PPIB* pppib))
// Ends the thread or the whole process; it does not come back.
DOSCALL(234, void, DosExit, (ULONG action, ULONG result))

// ---- Exceptions: the signal exceptions of a stop request ----
DOSCALL(354, APIRET, DosSetExceptionHandler, (PEXCEPTIONREGISTRATIONRECORD pERegRec))
DOSCALL(355, APIRET, DosUnsetExceptionHandler, (PEXCEPTIONREGISTRATIONRECORD pERegRec))
// A handler that returns XCPT_CONTINUE_EXECUTION, or this call, lets the next signal of
// that number come; until then the system holds it.
DOSCALL(418, APIRET, DosAcknowledgeSignalException, (ULONG ulSignalNum))
// SIG_SETFOCUS or SIG_UNSETFOCUS (doscalls.h); pulTimes: how many times it asked so.
DOSCALL(378, APIRET, DosSetSignalExceptionFocus, (ULONG flag, PULONG pulTimes))
// Sends XCPT_SIGNAL_INTR or XCPT_SIGNAL_BREAK to the process.
DOSCALL(379, APIRET, DosSendSignalException, (ULONG pid, ULONG exception))
