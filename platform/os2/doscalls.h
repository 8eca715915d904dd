// The part of the OS/2 control-program interface (module DOSCALLS) that orvane-os2
// calls: types, constants and return codes as the OS/2 Control Program Reference
// documents them, declared here in our own words and only as far as the binding uses
// them. The calls themselves, each with its ordinal in DOSCALLS, are the list of
// doscalls_ordinals.h, declared at the end of this file: the program imports them by
// those ordinals, and on this machine the layer of tests/os2/ carries them out.
#pragma once

#include <stdint.h>

// The 32-bit system calling convention of OS/2 (_System): the arguments pushed right to
// left, the caller removes them, EAX returns. For a plain C function, g++ -m32 does the
// same.
#define APIENTRY

typedef uint8_t UCHAR;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef char CHAR;
typedef ULONG* PULONG;
typedef char* PCHAR;
typedef char* PSZ;
typedef const char* PCSZ;
typedef void* PVOID;

typedef ULONG APIRET;  // a call's return code: NO_ERROR or one of the ERROR_ values
typedef ULONG HFILE;   // 0, 1 and 2 are standard input, output and error
typedef HFILE* PHFILE;
typedef ULONG HDIR;
typedef HDIR* PHDIR;

// Lengths of a full path and of one name in it, terminating zero included.
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// ---- Return codes ---------------------------------------------------------------------
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_INVALID_ACCESS 12
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BROKEN_PIPE 109  // a write to a pipe that nobody reads
#define ERROR_OPEN_FAILED 110  // DosOpen: the file is missing (or there) against the action asked
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_SEEK_ON_DEVICE 132
#define ERROR_INVALID_EXE_SIGNATURE 191  // DosExecPgm: the file is not a program
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_SIGNAL_NUMBER 209
#define ERROR_ALREADY_RESET 300  // DosSetSignalExceptionFocus: the focus was not set
#define ERROR_INVALID_PROCID 303

// ---- Dates and times ------------------------------------------------------------------
// A file's date and time as the file system keeps them: the same 16-bit layouts as the
// DOS file date and time.
typedef struct _FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;  // years since 1980
} FDATE;

typedef struct _FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
} FTIME;

typedef struct _DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone;  // minutes from Greenwich, west positive; -1 when not set
    UCHAR weekday;   // 0 is Sunday
} DATETIME;

// ---- Files ----------------------------------------------------------------------------
// File attributes (DosOpen's ulAttribute, a search's attrFile and flAttribute).
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

// DosOpen's fsOpenFlags: bits 7-4 say what to do when the file is missing, 3-0 when it is there.
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002

// DosOpen's fsOpenMode.
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080      // the handle is not passed on to child processes
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000  // media errors come back as return codes

// What DosOpen did (pulAction).
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

// DosSetFilePtr's method.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// The extended attributes DosOpen may set on a new file; the binding passes none.
typedef struct _EAOP2 EAOP2;
typedef EAOP2* PEAOP2;

// DosQueryHType: the handle class in the low byte of *pType.
#define HANDTYPE_FILE 0x0000
#define HANDTYPE_DEVICE 0x0001
#define HANDTYPE_PIPE 0x0002
#define HANDTYPE_NETWORK 0x8000

// ---- Directory search and path information ------------------------------------------
#define HDIR_SYSTEM 0x00000001
#define HDIR_CREATE 0xFFFFFFFF  // the system makes a new search handle

// Information levels of DosFindFirst and DosQueryPathInfo.
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYEASFROMLIST 3
#define FIL_QUERYFULLNAME 5  // DosQueryPathInfo: the fully qualified name of the path

// One entry of a search at the standard level.
typedef struct _FILEFINDBUF3 {
    ULONG oNextEntryOffset;  // from this entry to the next one; 0 for the last
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;  // length of achName without its terminating zero
    CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3;

// A file's information at the standard level (DosQueryFileInfo, DosQueryPathInfo and
// DosSetPathInfo with FIL_STANDARD).
typedef struct _FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
} FILESTATUS3;

// ---- Processes ----------------------------------------------------------------------
// DosExecPgm's execFlag.
#define EXEC_SYNC 0
#define EXEC_ASYNC 1
#define EXEC_ASYNCRESULT 2

// How a child process ended (codeTerminate).
#define TC_EXIT 0         // by itself; codeResult is its result code
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3
#define TC_EXCEPTION 4

typedef struct _RESULTCODES {
    ULONG codeTerminate;
    ULONG codeResult;
} RESULTCODES;
typedef RESULTCODES* PRESULTCODES;

typedef struct _TIB2 {
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
} TIB2;

typedef struct _TIB {
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
} TIB;
typedef TIB* PTIB;

typedef struct _PIB {
    ULONG pib_ulpid;
    ULONG pib_ulppid;
    ULONG pib_hmte;
    PCHAR pib_pchcmd;  // the program name, a zero, the parameters, a zero, and one more zero
    PCHAR pib_pchenv;  // "NAME=value" strings, each ended by a zero, and one more zero
    ULONG pib_flstatus;
    ULONG pib_ultype;
} PIB;
typedef PIB* PPIB;

// ---- Exceptions: the signal exceptions of a stop request -------------------------------
// Ctrl+C, Ctrl+Break and DosKillProcess reach thread 1 as the exception XCPT_SIGNAL, its
// first item of information telling which.
#define XCPT_SIGNAL 0xC0010003UL
#define XCPT_SIGNAL_INTR 1      // Ctrl+C
#define XCPT_SIGNAL_KILLPROC 3  // DosKillProcess
#define XCPT_SIGNAL_BREAK 4     // Ctrl+Break

// What a handler gives back: the exception is dealt with, or for the next handler.
#define XCPT_CONTINUE_SEARCH 0x00000000UL
#define XCPT_CONTINUE_EXECUTION 0xFFFFFFFFUL

#define EXCEPTION_MAXIMUM_PARAMETERS 4

typedef struct _EXCEPTIONREPORTRECORD {
    ULONG ExceptionNum;
    ULONG fHandlerFlags;
    struct _EXCEPTIONREPORTRECORD* NestedExceptionReportRecord;
    PVOID ExceptionAddress;
    ULONG cParameters;
    ULONG ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTIONREPORTRECORD;
typedef EXCEPTIONREPORTRECORD* PEXCEPTIONREPORTRECORD;

struct _EXCEPTIONREGISTRATIONRECORD;
typedef struct _CONTEXT* PCONTEXTRECORD;  // the thread's registers; no handler here reads them
typedef ULONG APIENTRY ExceptionHandler(PEXCEPTIONREPORTRECORD report,
                                        struct _EXCEPTIONREGISTRATIONRECORD* registration,
                                        PCONTEXTRECORD context, PVOID dispatcherContext);
typedef ExceptionHandler* ERR;

// One link of the thread's chain of handlers. It must lie on the thread's stack, in a
// frame that outlives the registration, and is taken off with DosUnsetExceptionHandler.
typedef struct _EXCEPTIONREGISTRATIONRECORD {
    struct _EXCEPTIONREGISTRATIONRECORD* prev_structure;
    ERR ExceptionHandler;
} EXCEPTIONREGISTRATIONRECORD;
typedef EXCEPTIONREGISTRATIONRECORD* PEXCEPTIONREGISTRATIONRECORD;

// A program of a text session gets Ctrl+C and Ctrl+Break as exceptions only while it is
// its session's signal focus, which SIG_SETFOCUS makes it (pulTimes: how many times it
// asked so); otherwise the system ends it. DosKillProcess reaches it either way.
#define SIG_UNSETFOCUS 0
#define SIG_SETFOCUS 1

// DosExit's action.
#define EXIT_THREAD 0
#define EXIT_PROCESS 1

// ---- The calls ----------------------------------------------------------------------
#define DOSCALL(ordinal, result, name, parameters) extern "C" result APIENTRY name parameters;
#include "platform/os2/doscalls_ordinals.h"
#undef DOSCALL
