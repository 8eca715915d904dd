// The POSIX binding's clock, program start, command line, end of run and system facts.

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/error_codes.h"
#include "platform/failure_texts.h"
#include "platform/posix/posix_binding.h"
#include "platform/posix/posix_common.h"

extern char** environ;

namespace {

bool IsSeparator(char byte) { return byte >= 0x01 && byte <= 0x20; }

// Bytes 01h-20h separate words; a double quote runs to the next one (or the end) and
// may hold blanks, its quotes dropped.
std::vector<std::string> SplitTail(const char* tail) {
    std::vector<std::string> words;
    const char* at = tail;
    for (;;) {
        while (IsSeparator(*at)) ++at;
        if (*at == 0) break;
        // A leading "" pair is skipped, so "" alone yields no argument: an empty one cannot be passed.
        if (at[0] == '"' && at[1] == '"') {
            at += 2;
            if (*at == 0 || IsSeparator(*at)) continue;
        }
        std::string word;
        while (*at != 0 && !IsSeparator(*at)) {
            if (*at != '"') {
                word += *at++;
                continue;
            }
            for (++at; *at != 0 && *at != '"'; ++at) word += *at;
            if (*at == '"') ++at;
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace

PosixBinding::PosixBinding(int argc, char** argv) : argc_(argc), argv_(argv) {}

ClockReading PosixBinding::ReadClock() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    DateTimeParts parts = PartsOf(local);
    ClockReading reading;
    reading.Year = parts.Year;
    reading.Month = parts.Month;
    reading.Day = parts.Day;
    reading.DayOfWeek = static_cast<uint16_t>(local.tm_wday);
    reading.Hour = parts.Hour;
    reading.Minute = parts.Minute;
    reading.Second = parts.Second;
    reading.Hundredths = static_cast<uint16_t>(now.tv_nsec / 10000000);
    return reading;
}

// The program name as given: no search path, no shell. posix_spawn reports a failed
// exec (a missing program included) as its own result.
int32_t PosixBinding::RunProgram(const char* program, const char* tail) {
    std::vector<std::string> words = SplitTail(tail);
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(program));
    for (std::string& word : words) arguments.push_back(&word[0]);
    arguments.push_back(nullptr);
    pid_t child;
    int error = posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ);
    if (error != 0) return ErrorFrom(error, program);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return kNoError;
}

Text PosixBinding::ArgumentAt(int n) {
    if (n < 0 || n >= argc_) return Text();
    return Text(argv_[n]);
}

void PosixBinding::TerminateProcess(int exitCode) { _exit(exitCode); }

// System facts

// Static, so that only the pages the run touches cost memory: the skip names of a
// section of 100,000 lines and the two read blocks fit with room to spare.
uint8_t* PosixBinding::ScratchArea(uint32_t& size) {
    static uint8_t area[4 * 1024 * 1024];
    size = sizeof area;
    return area;
}

const char* PosixBinding::Banner() { return "Orvane {v4.0.Unix.Alpha}"; }

bool PosixBinding::LoneLineFeedEndsLine() { return true; }

bool PosixBinding::NamesAreCaseSensitive() { return true; }

// On the console as every other line of the run, CR LF included. A status above 255
// would wrap to a misleading exit code, so it stops there.
int PosixBinding::ReportCheckedFailure(int32_t status) {
    Text text = FailureText(status);
    char report[kTextCapacity + 64];
    int length = snprintf(report, sizeof report, "Runtime error %03d: %.*s\r\n", static_cast<int>(status),
                          static_cast<int>(text.length), text.bytes);
    if (length > static_cast<int>(sizeof report) - 1) length = static_cast<int>(sizeof report) - 1;
    uint32_t written = 0;
    if (length > 0) WriteBytes(STDOUT_FILENO, report, static_cast<uint32_t>(length), written);
    return status > 255 ? 255 : status;
}
