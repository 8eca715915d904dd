// The recording hatch program of the scenarios (tests/tools/record_hatch.cc) as an OS/2
// program: it runs under the loader, and every file it opens, writes, erases or moves it
// does through DOSCALLS, so that the layer grants or refuses it as OS/2 would: a file the
// run holds open cannot be erased, a move never replaces.
//
// Every call appends one line to the file named by HATCH_RECORD ("hatch.rec" in the
// current directory when unset): each argument in square brackets, one blank between
// them, the arguments split as an OS/2 program's start-up code splits its parameters.
// The settings of record_hatch.cc that mean something on OS/2 mean the same here:
//
// HATCH_DELETE_ARG=n  erase the file named by argument n afterwards.
// HATCH_EXIT=code     end with that exit code (decimal, or hexadecimal after 0x).
// HATCH_SIGNAL=n      end killed instead (DosKillProcess of itself): OS/2 names no signal.
// HATCH_APPEND=file   append the line "; changed by another writer" to that file.
// HATCH_MOVE_FOLDER=f move the folder f to f.moved and make an empty folder f.
// HATCH_OPEN_FILES=1  also write the line "open:" followed by " N" for every handle above
//                     standard error that the program found open when it started: what
//                     it inherited (OS/2 gives no handle's name).
// HATCH_LOG_LINE=text append " DD.MM.YY HH:MM:SS text" and CR LF to hatch.log in the
//                     current directory and write it on standard output.
// HATCH_FILL=file     append zeros to that file until the disk takes no more.
// HATCH_WAIT_FOR=path after the record, wait until that file is there, then erase it
//                     (with HATCH_WAIT_AT=k only the call whose record is the k-th line
//                     of the record file waits).
//
// And, for scenarios of what a hatch program may do to the run's files on OS/2, each
// writing the line "<what> <name>: <OS/2 return code>" after the arguments:
//
// HATCH_ERASE=name    erase the file (DosDelete).
// HATCH_WRITE=name    make the file anew, or empty it, and write one line into it.
// HATCH_MOVE=from|to  move the file or folder (DosMove).
// HATCH_REPLACE=name  erase the file, and when that was done, write a new one in its place.

#include "platform/common/command_words.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/os2_common.h"
#include "platform/text.h"
#include "tests/os2/tool_doscalls.h"

namespace {

constexpr HFILE kStandardOutput = 1;
constexpr HFILE kStandardError = 2;
constexpr ULONG kOpenOrCreate = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
constexpr ULONG kWriteShared = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE | OPEN_FLAGS_NOINHERIT;
const char kZeros[4096] = {};

// Lines longer than a text holds: a record of a whole command line and more.
struct Lines {
    char bytes[4096];
    ULONG length = 0;

    void Add(const char* from, ULONG count) {
        for (ULONG i = 0; i < count && length < sizeof bytes; ++i) bytes[length++] = from[i];
    }
    void Add(const Text& text) { Add(text.bytes, text.length); }
    void Add(const char* zeroTerminated) { Add(zeroTerminated, static_cast<ULONG>(Length(zeroTerminated))); }
};

const char* Setting(const char* name, const char* fallback) {
    const char* value = os2::EnvironmentValue(name);
    return value != nullptr && value[0] != 0 ? value : fallback;
}

PPIB Process() {
    PTIB thread = nullptr;
    PPIB process = nullptr;
    DosGetInfoBlocks(&thread, &process);
    return process;
}

const char* Parameters() {
    const char* name = Process()->pib_pchcmd;
    return name + Length(name) + 1;
}

// The n-th argument (from 1), zero-terminated in `out`; false when there is none.
bool Argument(int n, char (&out)[kTextCapacity + 1]) {
    const char* at = Parameters();
    Text word;
    for (int i = 1; NextCommandWord(at, word); ++i) {
        if (i == n) return CopyToZ(word, out);
    }
    return false;
}

uint32_t NumberOf(const char* text) {
    uint32_t value = 0;
    bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    for (const char* at = hex ? text + 2 : text; *at != 0; ++at) {
        char c = *at;
        uint32_t digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
        value = value * (hex ? 16 : 10) + digit;
    }
    return value;
}

APIRET Write(HFILE handle, const char* bytes, ULONG count) {
    ULONG written = 0;
    return DosWrite(handle, const_cast<char*>(bytes), count, &written);
}

APIRET Write(HFILE handle, const Text& text) { return Write(handle, text.bytes, text.length); }

// Appends the bytes to the named file, which it makes when it is missing.
APIRET AppendTo(const char* name, const char* bytes, ULONG count) {
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(name, &file, &action, 0, FILE_NORMAL, kOpenOrCreate, kWriteShared, nullptr);
    if (rc != NO_ERROR) return rc;
    ULONG end = 0;
    rc = DosSetFilePtr(file, 0, FILE_END, &end);
    if (rc == NO_ERROR) rc = Write(file, bytes, count);
    APIRET closed = DosClose(file);
    return rc != NO_ERROR ? rc : closed;
}

APIRET AppendTo(const char* name, const Text& text) { return AppendTo(name, text.bytes, text.length); }

Text OpenFilesLine() {
    Text line = "open:";
    for (HFILE handle = kStandardError + 1; handle < 256; ++handle) {
        ULONG type = 0;
        ULONG attributes = 0;
        if (DosQueryHType(handle, &type, &attributes) != NO_ERROR) continue;
        AppendByte(line, ' ');
        AppendDecimal(line, handle);
    }
    AppendByte(line, '\n');
    return line;
}

void AppendTwoDigits(Text& text, int number) {
    AppendByte(text, static_cast<char>('0' + number / 10 % 10));
    AppendByte(text, static_cast<char>('0' + number % 10));
}

// " DD.MM.YY HH:MM:SS text" and CR LF, to hatch.log and the console.
bool LogLine(const char* text) {
    DATETIME now;
    DosGetDateTime(&now);
    Text line = " ";
    int parts[] = {now.day, now.month, now.year, now.hours, now.minutes, now.seconds};
    for (int i = 0; i < 6; ++i) {
        AppendTwoDigits(line, parts[i]);
        AppendByte(line, i == 2 || i == 5 ? ' ' : i < 2 ? '.' : ':');
    }
    Append(line, text);
    Append(line, "\r\n");
    if (AppendTo("hatch.log", line) != NO_ERROR) return false;
    Write(kStandardOutput, line);
    return true;
}

void AddOutcome(Lines& record, const char* what, const char* name, APIRET rc) {
    Text code;
    AppendDecimal(code, rc);
    record.Add(what);
    record.Add(" ");
    record.Add(name);
    record.Add(": ");
    record.Add(code);
    record.Add("\n");
}

APIRET WriteAnew(const char* name) {
    HFILE file = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(name, &file, &action, 0, FILE_NORMAL, kCreateOrReplace, kWriteShared, nullptr);
    if (rc != NO_ERROR) return rc;
    rc = Write(file, "; written by the hatch program\r\n");
    APIRET closed = DosClose(file);
    return rc != NO_ERROR ? rc : closed;
}

// Appends zeros until a write puts out less than it was given: the disk is full.
void FillTheDisk(const char* name) {
    HFILE file = 0;
    ULONG action = 0;
    if (DosOpen(name, &file, &action, 0, FILE_NORMAL, kOpenOrCreate, kWriteShared, nullptr) != NO_ERROR) return;
    ULONG end = 0;
    ULONG written = sizeof kZeros;
    DosSetFilePtr(file, 0, FILE_END, &end);
    while (written == sizeof kZeros && DosWrite(file, const_cast<char*>(kZeros), sizeof kZeros, &written) == NO_ERROR) {
    }
    DosClose(file);
}

// HATCH_MOVE's "from|to", split in `from` and `to`.
bool MovePair(const char* setting, char (&from)[kTextCapacity + 1], char (&to)[kTextCapacity + 1]) {
    Text both = setting;
    int bar = FindByte(both, '|');
    return bar > 0 && CopyToZ(Slice(both, 0, bar), from) && CopyToZ(Slice(both, bar + 1), to);
}

// What the settings ask to be done to files after the record; the outcomes of those
// that report go into `outcomes`. A frame of its own, beside main's: no frame may reach
// half a page.
__attribute__((noinline)) void ChangeFiles(Lines& outcomes) {
    char name[kTextCapacity + 1];
    const char* which = Setting("HATCH_DELETE_ARG", nullptr);
    if (which != nullptr && Argument(static_cast<int>(NumberOf(which)), name)) DosDelete(name);
    const char* fill = Setting("HATCH_FILL", nullptr);
    if (fill != nullptr) FillTheDisk(fill);
    const char* appended = Setting("HATCH_APPEND", nullptr);
    if (appended != nullptr) AppendTo(appended, "; changed by another writer\r\n");
    const char* folder = Setting("HATCH_MOVE_FOLDER", nullptr);
    Text moved = folder != nullptr ? folder : "";
    Append(moved, ".moved");
    if (folder != nullptr && CopyToZ(moved, name) && DosMove(folder, name) == NO_ERROR) DosCreateDir(folder, nullptr);
    const char* erase = Setting("HATCH_ERASE", nullptr);
    if (erase != nullptr) AddOutcome(outcomes, "erase", erase, DosDelete(erase));
    const char* write = Setting("HATCH_WRITE", nullptr);
    if (write != nullptr) AddOutcome(outcomes, "write", write, WriteAnew(write));
    const char* replace = Setting("HATCH_REPLACE", nullptr);
    APIRET replaced = replace != nullptr ? DosDelete(replace) : NO_ERROR;
    if (replace != nullptr && replaced == NO_ERROR) replaced = WriteAnew(replace);
    if (replace != nullptr) AddOutcome(outcomes, "replace", replace, replaced);
    char to[kTextCapacity + 1];
    const char* move = Setting("HATCH_MOVE", nullptr);
    if (move != nullptr && MovePair(move, name, to)) AddOutcome(outcomes, "move", move, DosMove(name, to));
}

// Whether this call is the one HATCH_WAIT_AT names, by the lines of the record file.
__attribute__((noinline)) bool WaitsHere(const char* recordFile) {
    const char* at = Setting("HATCH_WAIT_AT", nullptr);
    if (at == nullptr) return true;
    HFILE file = 0;
    ULONG action = 0;
    constexpr ULONG kOpenExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
    if (DosOpen(recordFile, &file, &action, 0, FILE_NORMAL, kOpenExisting, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE,
                nullptr) != NO_ERROR) {
        return false;
    }
    uint32_t lines = 0;
    char block[512];
    for (ULONG got = 0; DosRead(file, block, sizeof block, &got) == NO_ERROR && got != 0;) {
        for (ULONG i = 0; i < got; ++i) lines += block[i] == '\n';
    }
    DosClose(file);
    return lines == NumberOf(at);
}

// Until the file that HATCH_WAIT_FOR names is there; then it is erased.
void WaitForFile(const char* recordFile) {
    const char* name = Setting("HATCH_WAIT_FOR", nullptr);
    if (name == nullptr || !WaitsHere(recordFile)) return;
    FILESTATUS3 status;
    while (DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) != NO_ERROR) DosSleep(10);
    DosDelete(name);
}

[[noreturn]] void Fail(const char* why) {
    Write(kStandardError, why, static_cast<ULONG>(Length(why)));
    DosExit(EXIT_PROCESS, 99);
    __builtin_unreachable();
}

}  // namespace

int main() {
    // Before anything of its own is open.
    Text openFiles = Setting("HATCH_OPEN_FILES", nullptr) != nullptr ? OpenFilesLine() : Text();
    const char* logLine = Setting("HATCH_LOG_LINE", nullptr);
    if (logLine != nullptr && !LogLine(logLine)) Fail("record_hatch: cannot append to hatch.log\r\n");
    static Lines record;  // both in zero-filled storage: no frame may reach half a page
    const char* at = Parameters();
    Text word;
    for (bool first = true; NextCommandWord(at, word); first = false) {
        record.Add(first ? "[" : " [");
        record.Add(word);
        record.Add("]");
    }
    record.Add("\n");
    record.Add(openFiles);
    const char* recordFile = Setting("HATCH_RECORD", "hatch.rec");
    if (AppendTo(recordFile, record.bytes, record.length) != NO_ERROR) Fail("record_hatch: cannot write the record file\r\n");
    WaitForFile(recordFile);
    static Lines outcomes;
    ChangeFiles(outcomes);
    if (outcomes.length != 0) AppendTo(recordFile, outcomes.bytes, outcomes.length);
    if (Setting("HATCH_SIGNAL", nullptr) != nullptr) DosKillProcess(DKP_PROCESS, Process()->pib_ulpid);
    DosExit(EXIT_PROCESS, NumberOf(Setting("HATCH_EXIT", "0")));
    __builtin_unreachable();
}
