// The process calls of the layer: the clock, starting a program, the information
// blocks of the process and its end.
//
// DosExecPgm starts the program directly, without a shell, as OS/2 does: the file must
// carry an executable header. An OS/2 program (a DOS header leading to an LX header)
// starts under the loader (SetLxLoader), which hands it the argument strings as given.
// As a convenience of the tests, a program of this machine starts too: an ELF program or
// a script that begins with "#!" (the stand-in for CMD.EXE, a recording hatch program),
// with its parameters split into words as an OS/2 program's start-up code splits them.
// Another program under a DOS header (a DOS or Windows program, which OS/2 would give to
// a DOS session or refuse) fails with ERROR_BAD_EXE_FORMAT; anything else with
// ERROR_INVALID_EXE_SIGNATURE, the way OS/2 refuses a batch file: that is the command
// interpreter's to run.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os2/doscalls.h"
#include "tests/os2/layer_command_line.h"
#include "tests/os2/layer_errors.h"
#include "tests/os2/layer_names.h"
#include "tests/os2/layer_process.h"
#include "tests/os2/tool_doscalls.h"

extern char** environ;

namespace {

std::string& GivenCommandLine() {
    static std::string line;
    return line;
}

std::string& LxLoader() {
    static std::string path;
    return path;
}

enum class ProgramKind { ThisMachine, Lx };

constexpr ULONG kModuleHandle = 1;  // the program's module, as the process's information block names it

// What OS/2 gives every process before it runs: its three standard handles, and writes
// to a pipe without a reader, or past the disk's room, that fail instead of ending it. A
// process of this machine may start with a standard handle closed, and such a write
// would end it with SIGPIPE, or SIGXFSZ under a file-size limit.
__attribute__((constructor)) void StartLikeAnOs2Process() {
    for (int standard = 0; standard <= 2; ++standard) {
        if (fcntl(standard, F_GETFD) >= 0) continue;
        int fd = open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
        if (fd >= 0 && fd != standard) {
            dup2(fd, standard);
            close(fd);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);  // a file grown past the size limit: OS/2's disk full
}

// The arguments this process was started with, read from the system.
std::vector<std::string> HostArguments() {
    std::vector<std::string> arguments;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return arguments;
    std::string all;
    char block[4096];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0) all.append(block, static_cast<size_t>(n));
    close(fd);
    size_t start = 0;
    for (size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
        arguments.push_back(all.substr(start, end - start));
    }
    return arguments;
}

std::string EnvironmentBlock() {
    std::string block;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        block += *variable;
        block += '\0';
    }
    block += '\0';
    return block;
}

void CopyName(PCHAR pObjname, LONG cbObjname, const char* name) {
    if (pObjname == nullptr || cbObjname <= 0) return;
    size_t length = strnlen(name, static_cast<size_t>(cbObjname) - 1);
    memcpy(pObjname, name, length);
    pObjname[length] = 0;
}

// What kind of program the file holds, by its first bytes.
APIRET KindOfProgram(const std::string& path, ProgramKind& kind) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReturnCodeFrom(errno);
    unsigned char header[0x40] = {};
    ssize_t got = read(fd, header, sizeof header);
    unsigned char signature[2] = {};
    uint32_t newHeader = 0;  // where the DOS header says the program's own header lies
    memcpy(&newHeader, header + 0x3C, sizeof newHeader);
    bool lx = got == 0x40 && header[0] == 'M' && header[1] == 'Z' && pread(fd, signature, 2, newHeader) == 2 &&
              signature[0] == 'L' && signature[1] == 'X';
    close(fd);
    kind = lx ? ProgramKind::Lx : ProgramKind::ThisMachine;
    if (lx) return LxLoader().empty() ? ERROR_BAD_EXE_FORMAT : NO_ERROR;
    if (got >= 2 && header[0] == 'M' && header[1] == 'Z') return ERROR_BAD_EXE_FORMAT;
    bool elf = got >= 4 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
    bool script = got >= 2 && header[0] == '#' && header[1] == '!';
    return elf || script ? NO_ERROR : ERROR_INVALID_EXE_SIGNATURE;
}

APIRET FindProgram(PCSZ pName, std::string& path, ProgramKind& kind) {
    HostName program;
    APIRET rc = FindHostName(pName, program);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    if (!program.exists || stat(program.path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
    path = program.path;
    return KindOfProgram(path, kind);
}

// pArg: the name the program is started as, a zero, its parameters. An LX program gets
// the two strings as they are, through the loader; a program of this machine their words.
std::vector<std::string> ProgramArguments(PCSZ pArg, PCSZ pName, ProgramKind kind, const std::string& path) {
    std::string name = pArg != nullptr ? pArg : pName;
    const char* parameters = pArg != nullptr ? pArg + strlen(pArg) + 1 : "";
    if (kind == ProgramKind::Lx) return {LxLoader(), "--exec", name, parameters, path};
    std::vector<std::string> arguments = {name};
    for (std::string& word : ParameterWords(parameters)) arguments.push_back(std::move(word));
    return arguments;
}

std::vector<std::string> EnvironmentStrings(PCSZ pEnv) {
    std::vector<std::string> strings;
    for (const char* at = pEnv; *at != 0; at += strlen(at) + 1) strings.push_back(at);
    return strings;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// How a child ended that did not end by itself: a fault of its own is an exception,
// anything else a kill.
ULONG TerminationCode(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGTRAP: return TC_EXCEPTION;
        default: return TC_KILLPROCESS;
    }
}

APIRET StartAndWait(const std::string& path, std::vector<std::string> arguments, char** environment,
                    PRESULTCODES pRes) {
    std::vector<char*> argv = Pointers(arguments);
    // A program of this machine gets the SIGPIPE and SIGXFSZ it expects.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigaddset(&pipe, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child;
    int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environment);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return ReturnCodeFrom(error);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool byItself = WIFEXITED(status);
    pRes->codeTerminate = byItself ? TC_EXIT : TerminationCode(WTERMSIG(status));
    pRes->codeResult = byItself ? static_cast<ULONG>(WEXITSTATUS(status)) : 0;
    return NO_ERROR;
}

}  // namespace

extern "C" APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                                      PRESULTCODES pRes, PCSZ pName) {
    if (execFlag != EXEC_SYNC) return ERROR_INVALID_FUNCTION;  // the binding waits for every child
    if (pRes == nullptr || pName == nullptr) return ERROR_INVALID_PARAMETER;
    std::string path;
    ProgramKind kind = ProgramKind::ThisMachine;
    APIRET rc = FindProgram(pName, path, kind);
    if (rc != NO_ERROR) {
        CopyName(pObjname, cbObjname, pName);
        return rc;
    }
    std::vector<std::string> variables;
    std::vector<char*> environment;
    if (pEnv != nullptr) {
        variables = EnvironmentStrings(pEnv);
        environment = Pointers(variables);
    }
    std::vector<std::string> arguments = ProgramArguments(pArg, pName, kind, path);
    rc = StartAndWait(kind == ProgramKind::Lx ? LxLoader() : path, std::move(arguments),
                      pEnv != nullptr ? environment.data() : environ, pRes);
    if (rc != NO_ERROR) CopyName(pObjname, cbObjname, pName);
    return rc;
}

void SetProcessCommandLine(const std::string& commandLine) { GivenCommandLine() = commandLine; }

void SetLxLoader(const std::string& path) { LxLoader() = path; }

extern "C" APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    static std::string commandLine = GivenCommandLine().empty() ? Os2CommandLine(HostArguments()) : GivenCommandLine();
    static std::string environment = EnvironmentBlock();
    static TIB2 thread2 = {1, 0x0200, 1, 0, 0};  // thread 1 at regular priority
    static TIB thread = {nullptr, nullptr, nullptr, &thread2, 1, 1};
    static PIB process = {static_cast<ULONG>(getpid()), static_cast<ULONG>(getppid()), kModuleHandle,
                          &commandLine[0], &environment[0], 0, 2};  // type 2: a window-compatible program
    if (pptib != nullptr) *pptib = &thread;
    if (pppib != nullptr) *pppib = &process;
    return NO_ERROR;
}

extern "C" void APIENTRY DosExit(ULONG action, ULONG result) {
    (void)action;  // the one thread is the whole process
    _exit(static_cast<int>(result));
}

extern "C" APIRET APIENTRY DosGetDateTime(DATETIME* pdt) {
    if (pdt == nullptr) return ERROR_INVALID_PARAMETER;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    pdt->hours = static_cast<UCHAR>(local.tm_hour);
    pdt->minutes = static_cast<UCHAR>(local.tm_min);
    pdt->seconds = static_cast<UCHAR>(local.tm_sec > 59 ? 59 : local.tm_sec);
    pdt->hundredths = static_cast<UCHAR>(now.tv_nsec / 10000000);
    pdt->day = static_cast<UCHAR>(local.tm_mday);
    pdt->month = static_cast<UCHAR>(local.tm_mon + 1);
    pdt->year = static_cast<USHORT>(local.tm_year + 1900);
    pdt->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
    pdt->weekday = static_cast<UCHAR>(local.tm_wday);
    return NO_ERROR;
}

// A process ended so ends as one that was killed (TC_KILLPROCESS), itself included. A
// signal the process may intercept, as OS/2's kill may be intercepted.
extern "C" APIRET APIENTRY DosKillProcess(ULONG action, PID pid) {
    if (action != DKP_PROCESS && action != DKP_PROCESSTREE) return ERROR_INVALID_PARAMETER;
    if (kill(static_cast<pid_t>(pid), SIGTERM) != 0) return ERROR_INVALID_PROCID;
    return NO_ERROR;
}

// The test programs' own; a signal handled meanwhile does not cut the wait short.
extern "C" APIRET APIENTRY DosSleep(ULONG msec) {
    struct timespec left = {static_cast<time_t>(msec / 1000), static_cast<long>(msec % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return NO_ERROR;
}
