// The process calls of the layer: the clock, starting a program, the information
// blocks of the process and its end.
//
// DosExecPgm starts the program directly, without a shell, as OS/2 does: the file must
// carry an executable header, which for this machine means an ELF program or a script
// that begins with "#!". Anything else is refused with ERROR_INVALID_EXE_SIGNATURE, the
// way OS/2 refuses a batch file: that is the command interpreter's to run.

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

extern char** environ;

namespace {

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

// Whether the file begins the way a program this machine can start begins.
APIRET CheckExecutableHeader(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReturnCodeFrom(errno);
    unsigned char header[4] = {};
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    bool elf = got == 4 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
    bool script = got >= 2 && header[0] == '#' && header[1] == '!';
    return elf || script ? NO_ERROR : ERROR_INVALID_EXE_SIGNATURE;
}

APIRET FindProgram(PCSZ pName, std::string& path) {
    HostName program;
    APIRET rc = FindHostName(pName, program);
    if (rc != NO_ERROR) return rc;
    struct stat info;
    if (!program.exists || stat(program.path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(info.st_mode)) return ERROR_ACCESS_DENIED;
    path = program.path;
    return CheckExecutableHeader(path);
}

// pArg: the name the program is started as, a zero, its parameters.
std::vector<std::string> ProgramArguments(PCSZ pArg, PCSZ pName) {
    if (pArg == nullptr) return {pName};
    std::vector<std::string> arguments = {pArg};
    for (std::string& word : ParameterWords(pArg + strlen(pArg) + 1)) arguments.push_back(std::move(word));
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
    APIRET rc = FindProgram(pName, path);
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
    rc = StartAndWait(path, ProgramArguments(pArg, pName), pEnv != nullptr ? environment.data() : environ, pRes);
    if (rc != NO_ERROR) CopyName(pObjname, cbObjname, pName);
    return rc;
}

extern "C" APIRET APIENTRY DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    static std::string commandLine = Os2CommandLine(HostArguments());
    static std::string environment = EnvironmentBlock();
    static TIB2 thread2 = {1, 0x0200, 1, 0, 0};  // thread 1 at regular priority
    static TIB thread = {nullptr, nullptr, nullptr, &thread2, 1, 1};
    static PIB process = {static_cast<ULONG>(getpid()), static_cast<ULONG>(getppid()), 0, &commandLine[0],
                          &environment[0], 0, 2};  // type 2: a window-compatible program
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
