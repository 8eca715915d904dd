// The POSIX binding's system facts, clock, program start, command line and end of run.

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/common/command_words.h"
#include "platform/common/spare_memory.h"
#include "platform/error_codes.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"

extern char** environ;

namespace posix {

namespace {

constexpr int kMostWords = kTextCapacity / 2 + 1;  // a 255-byte tail holds no more

// The run ignores SIGPIPE and SIGXFSZ (see main.cc), and an ignored signal stays ignored across exec:
// the hatch program gets the default back, as from any shell.
int SpawnWithDefaultSignals(pid_t& child, const char* program, char** arguments) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (error == 0) error = posix_spawn(&child, program, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

namespace {
SpareMemory spareMemory;  // at namespace scope: zero-filled storage

// The first stop signal that came, 0 before one came; a later one changes nothing.
volatile sig_atomic_t stopSignal = 0;

void NoteStop(int signal) {
    if (stopSignal == 0) stopSignal = signal;
}

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
}  // namespace

SystemFacts PosixFacts() {
    SystemFacts facts;
    facts.SystemTag = "Unix";
    facts.NamesAreCaseSensitive = true;
    facts.ReplacesInOneStep = true;
    facts.ConsoleLineEnd = "\n";
    spareMemory.GiveTo(facts);
    return facts;
}

}  // namespace

PosixBinding::PosixBinding(int argc, char** argv)
    : SystemBinding(PosixFacts()), argc_(argc), argv_(argv), consoleTakesUtf8_(IsUtf8Terminal(STDOUT_FILENO)) {}

ClockReading PosixBinding::ReadClock() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    DateTimeParts parts = PartsOf(local);
    return {{parts.Year, parts.Month, parts.Day, static_cast<uint16_t>(local.tm_wday)},
            {parts.Hour, parts.Minute, parts.Second, static_cast<uint16_t>(now.tv_nsec / 10000000)}};
}

// The program name as given: no search path, no shell. posix_spawn reports a failed
// exec (a missing program included) as its own result.
int32_t PosixBinding::RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) {
    Text words[kMostWords];
    char zeroTerminated[kMostWords][kTextCapacity + 1];
    char* arguments[kMostWords + 2];
    int count = 0;
    arguments[count++] = const_cast<char*>(program);
    for (const char* at = tail; count <= kMostWords && NextCommandWord(at, words[count - 1]); ++count) {
        CopyToZ(words[count - 1], zeroTerminated[count - 1]);
        arguments[count] = zeroTerminated[count - 1];
    }
    arguments[count] = nullptr;
    pid_t child;
    int error = SpawnWithDefaultSignals(child, program, arguments);
    if (error != 0) return ErrorFrom(error, program);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.EndedBySignal = WIFSIGNALED(status);
    outcome.Code = static_cast<uint32_t>(outcome.EndedBySignal ? WTERMSIG(status) : WEXITSTATUS(status));
    return kNoError;
}

// The system takes any length the program's texts can hold.
bool PosixBinding::CommandFits(const char* program, const char* tail) {
    return strlen(program) <= kTextCapacity && strlen(tail) <= kTextCapacity;
}

Text PosixBinding::ArgumentAt(int n) {
    if (n < 0 || n >= argc_) return Text();
    Text argument;
    Assign(argument, argv_[n], static_cast<int>(strnlen(argv_[n], kTextCapacity)));
    return argument;
}

int32_t PosixBinding::ArgumentLength(int n) {
    if (n < 0 || n >= argc_) return -1;
    size_t length = strlen(argv_[n]);
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

bool PosixBinding::StopRequested() { return stopSignal != 0; }

// After a stop request the signal ends the process as it would have without the run's
// handler: the parent sees the process stopped by it.
void PosixBinding::TerminateProcess(int exitCode) {
    int stop = stopSignal;
    if (stop != 0) {
        signal(stop, SIG_DFL);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        sigaddset(&unblocked, stop);
        sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
        raise(stop);
    }
    _exit(exitCode);
}

// Restarted calls: a request that comes during a read, a write or the wait for the
// hatch program leaves the call to finish as it would have.
void NoteStopRequests() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = NoteStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int stop : kStopSignals) sigaddset(&action.sa_mask, stop);
    for (int stop : kStopSignals) sigaction(stop, &action, nullptr);
}


}  // namespace posix
