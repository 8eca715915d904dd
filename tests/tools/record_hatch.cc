// A stand-in hatch program for the scenarios: it writes down how it was called.
//
// Every call appends one line to the file named by HATCH_RECORD ("hatch.rec" in the
// current directory when unset): each argument in square brackets, one blank between
// them, e.g. [-f] [dir/a.zip] [-a] [NEWS]. A call without arguments leaves an empty line.
//
// HATCH_DELETE_ARG=n  erase the file named by argument n afterwards, as a hatch program
//                     that moves the file into its outbound would.
// HATCH_EXIT=code     end with that exit code (0 when unset); decimal, or hexadecimal
//                     after 0x, so that a Windows status such as 0xC0000005 can be given.
// HATCH_SIGNAL=n      end by raising signal n instead, as a hatch program that crashes or
//                     is killed would.
// HATCH_APPEND=file  append the line "; changed by another writer" to that file, as an
//                     editor or a hatch program that rewrites the configuration would.
// HATCH_KEEP_TIME_EDIT=file
//                     write "KEEP" over the first "SKIP" of that file, in place, and give
//                     it the last write time of the two seconds it had, half a second
//                     past their start: as an editor that saves a one-word change at once
//                     would, with the size and the two-second time of a directory entry
//                     unchanged. A file without "SKIP" is left alone.
// HATCH_MOVE_FOLDER=f rename the folder f to f.moved and make an empty folder f in its
//                     place, as an operator who moves a node's folder aside while the
//                     run goes on would. Windows refuses it while a file inside is open,
//                     Wine does not: a file the run holds open vanishes from its name.
// HATCH_RAW=1         (Windows) also write the command line as the system handed it
//                     over (GetCommandLineA), as a line "raw <command line>" after the
//                     arguments: the quotes and blanks that splitting takes away.
// HATCH_SLEEP=s       (Windows) stay that many seconds (0.05, say) after the record, as a
//                     hatch program that takes its time would.
// HATCH_OPEN_FILES=1  also write the line "open:" followed by " name" for every file the
//                     program found open when it started beyond standard input, output
//                     and error (the last part of each name, in order): what it inherited.
// HATCH_LOG_LINE=text append " DD.MM.YY HH:MM:SS text" and CR LF to hatch.log in the
//                     current directory and write it on standard output, as a hatch
//                     program that logs to the node's log and its console: with the
//                     console's line end of its system (LF here, CR LF on Windows), or
//                     CR LF where HATCH_CONSOLE_CRLF=1 says that it stands for a program
//                     of a system whose text ends so (OS/2).
// HATCH_MODE_OF=path  (POSIX) also write the line "mode NNN": the access rights of the
//                     file, in octal, while the run that started the program goes on.
// HATCH_ERASE=path    erase that file afterwards, as a hatch program that tidies the node;
// HATCH_WRITE=path    write it anew in its place, one line ("; written by the hatch program");
// HATCH_REPLACE=path  put another file in its place: erase it, and when that was done,
//                     write a new one under its name. Each writes the record line
//                     "erase PATH: RC" (write, replace): 0 done, else the system's error
//                     number.
// HATCH_FILL=file     append zeros to that file until the disk takes no more, as a hatch
//                     program whose outbound fills the disk would (after the record).
// HATCH_WAIT_FOR=path after the record, wait until that file is there, then erase it: the
//                     scenario runner does something meanwhile (asks the run to stop).
//                     With HATCH_WAIT_AT=k only the call whose record is the k-th line of
//                     the record file waits.
//
// Kept to <cerrno>, <csignal>, <cstdio>, <cstdlib>, <cstring> and <ctime> (and the calls that list
// what is open, give the command line, make a folder and wait) so that the same file builds for the
// Windows test runs.

#ifdef _WIN32
#define _WIN32_WINNT 0x0600  // GetFinalPathNameByHandleA
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

constexpr char kWritten[] = "; written by the hatch program\r\n";

std::string LastPart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

#ifdef _WIN32
// Inherited handles keep their values in the child: every disk file behind a small
// handle value that is none of the standard ones, folders left out.
std::vector<std::string> OpenFiles() {
    std::vector<std::string> names;
    HANDLE standard[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                         GetStdHandle(STD_ERROR_HANDLE)};
    for (uintptr_t value = 4; value < 0x4000; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        if (std::find(std::begin(standard), std::end(standard), handle) != std::end(standard)) continue;
        if (GetFileType(handle) != FILE_TYPE_DISK) continue;
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(handle, &information)) continue;
        if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[1024];
        DWORD length = GetFinalPathNameByHandleA(handle, path, sizeof path, 0);
        names.push_back(length > 0 && length < sizeof path ? LastPart(path) : "?");
    }
    return names;
}
#else
std::vector<std::string> OpenFiles() {
    std::vector<std::string> names;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr) return {"?"};
    while (dirent* entry = readdir(listing)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(listing)) continue;
        char path[4096];
        ssize_t length = readlink(("/proc/self/fd/" + std::string(entry->d_name)).c_str(), path, sizeof path - 1);
        names.push_back(length > 0 ? LastPart(std::string(path, static_cast<size_t>(length))) : "?");
    }
    closedir(listing);
    return names;
}
#endif

std::string OpenFilesLine() {
    std::vector<std::string> names = OpenFiles();
    std::sort(names.begin(), names.end());
    std::string line = "open:";
    for (const std::string& name : names) line += " " + name;
    return line;
}

const char* Setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

bool AppendLogLine(const char* text) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, " %d.%m.%y %H:%M:%S ", std::localtime(&now));
    std::FILE* log = std::fopen("hatch.log", "ab");
    if (log == nullptr) return false;
    std::fprintf(log, "%s%s\r\n", stamp, text);
    // On Windows standard output is in text mode: LF goes out as CR LF.
    std::printf("%s%s%s\n", stamp, text, Setting("HATCH_CONSOLE_CRLF", nullptr) != nullptr ? "\r" : "");
    std::fflush(stdout);
    return std::fclose(log) == 0;
}

bool Record(int argc, char** argv, const std::string& openFiles) {
    std::FILE* record = std::fopen(Setting("HATCH_RECORD", "hatch.rec"), "a");
    if (record == nullptr) return false;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) std::fputc(' ', record);
        std::fputc('[', record);
        std::fwrite(argv[i], 1, std::strlen(argv[i]), record);
        std::fputc(']', record);
    }
    std::fputc('\n', record);
    if (!openFiles.empty()) std::fprintf(record, "%s\n", openFiles.c_str());
#ifndef _WIN32
    const char* modeOf = Setting("HATCH_MODE_OF", nullptr);
    struct stat information;
    if (modeOf != nullptr) {
        if (stat(modeOf, &information) == 0) {
            std::fprintf(record, "mode %o\n", static_cast<unsigned>(information.st_mode & 07777));
        } else {
            std::fprintf(record, "mode of a missing file\n");
        }
    }
#endif
#ifdef _WIN32
    if (Setting("HATCH_RAW", nullptr) != nullptr) std::fprintf(record, "raw %s\n", GetCommandLineA());
#endif
    return std::fclose(record) == 0;
}

void AppendToNamedFile() {
    const char* name = Setting("HATCH_APPEND", nullptr);
    if (name == nullptr) return;
    std::FILE* file = std::fopen(name, "ab");
    if (file == nullptr) return;
    std::fputs("; changed by another writer\r\n", file);
    std::fclose(file);
}

#ifndef _WIN32
// Where "SKIP" first stands in the file, or -1.
long FirstSkip(std::FILE* file) {
    std::string text;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
    size_t at = text.find("SKIP");
    return at == std::string::npos ? -1 : static_cast<long>(at);
}
#endif

void EditKeepingTheTime() {
    const char* name = Setting("HATCH_KEEP_TIME_EDIT", nullptr);
    if (name == nullptr) return;
#ifdef _WIN32
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILETIME written;
    std::string text;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
    size_t at = text.find("SKIP");
    if (at != std::string::npos && GetFileTime(file, nullptr, nullptr, &written)) {
        DWORD put = 0;
        SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN);
        WriteFile(file, "KEEP", 4, &put, nullptr);
        // FILETIME counts 100 ns from 1601, an even second.
        ULARGE_INTEGER time;
        time.LowPart = written.dwLowDateTime;
        time.HighPart = written.dwHighDateTime;
        time.QuadPart = time.QuadPart - time.QuadPart % 20000000 + 5000000;
        written.dwLowDateTime = time.LowPart;
        written.dwHighDateTime = time.HighPart;
        SetFileTime(file, nullptr, nullptr, &written);
    }
    CloseHandle(file);
#else
    std::FILE* file = std::fopen(name, "r+b");
    if (file == nullptr) return;
    long at = FirstSkip(file);
    struct stat information;
    if (at >= 0 && fstat(fileno(file), &information) == 0) {
        std::fseek(file, at, SEEK_SET);
        std::fwrite("KEEP", 1, 4, file);
        std::fflush(file);
        timespec times[2] = {information.st_atim, {information.st_mtim.tv_sec - information.st_mtim.tv_sec % 2, 500000000}};
        futimens(fileno(file), times);
    }
    std::fclose(file);
#endif
}

void MoveFolderAside() {
    const char* folder = Setting("HATCH_MOVE_FOLDER", nullptr);
    if (folder == nullptr) return;
    std::string moved = std::string(folder) + ".moved";
    if (std::rename(folder, moved.c_str()) != 0) return;
#ifdef _WIN32
    CreateDirectoryA(folder, nullptr);
#else
    mkdir(folder, 0777);
#endif
}

// What a hatch program may do to the run's files. Each writes the line "<what> NAME: RC"
// into the record file, as the OS/2 recording hatch program does: RC is 0 when it was
// done, else the system's error number (Windows refuses to erase a file the run holds
// open without delete sharing: 32).
#ifdef _WIN32
unsigned Erase(const char* name) { return DeleteFileA(name) ? 0 : GetLastError(); }

unsigned WriteAnew(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    bool done = WriteFile(file, kWritten, sizeof kWritten - 1, &written, nullptr);
    unsigned error = done ? 0 : GetLastError();
    CloseHandle(file);
    return error;
}

#else
unsigned Erase(const char* name) { return unlink(name) == 0 ? 0 : errno; }

unsigned WriteAnew(const char* name) {
    int file = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return errno;
    unsigned error = write(file, kWritten, sizeof kWritten - 1) < 0 ? errno : 0;
    close(file);
    return error;
}
#endif

// Another file under the name: the file erased, and written anew when it was.
unsigned Replace(const char* name) {
    unsigned error = Erase(name);
    return error != 0 ? error : WriteAnew(name);
}

void ChangeOwnFiles() {
    struct Change {
        const char* what;
        const char* setting;
        unsigned (*done)(const char* name);
    } const changes[] = {{"erase", "HATCH_ERASE", Erase}, {"write", "HATCH_WRITE", WriteAnew},
                         {"replace", "HATCH_REPLACE", Replace}};
    for (const Change& change : changes) {
        const char* name = Setting(change.setting, nullptr);
        if (name == nullptr) continue;
        unsigned error = change.done(name);
        std::FILE* record = std::fopen(Setting("HATCH_RECORD", "hatch.rec"), "a");
        if (record == nullptr) continue;
        std::fprintf(record, "%s %s: %u\n", change.what, name, error);
        std::fclose(record);
    }
}

void FillTheDisk() {
    const char* name = Setting("HATCH_FILL", nullptr);
    if (name == nullptr) return;
    std::FILE* file = std::fopen(name, "ab");
    if (file == nullptr) return;
    std::setvbuf(file, nullptr, _IONBF, 0);
    static const char zeros[4096] = {};
    while (std::fwrite(zeros, 1, sizeof zeros, file) == sizeof zeros) {
    }
    std::fclose(file);
}

// Whether this call is the one that waits.
bool WaitsHere() {
    const char* at = Setting("HATCH_WAIT_AT", nullptr);
    if (at == nullptr) return true;
    std::FILE* record = std::fopen(Setting("HATCH_RECORD", "hatch.rec"), "rb");
    if (record == nullptr) return false;
    int lines = 0;
    for (int byte; (byte = std::fgetc(record)) != EOF;) lines += byte == '\n';
    std::fclose(record);
    return lines == std::atoi(at);
}

#ifdef _WIN32
void Pause(double seconds) { Sleep(static_cast<DWORD>(seconds * 1000)); }
#else
void Pause(double seconds) {
    struct timespec pause = {static_cast<time_t>(seconds),
                             static_cast<long>((seconds - static_cast<long>(seconds)) * 1e9)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}
#endif

void WaitForFile() {
    const char* name = Setting("HATCH_WAIT_FOR", nullptr);
    if (name == nullptr || !WaitsHere()) return;
    for (;;) {
        std::FILE* file = std::fopen(name, "rb");
        if (file != nullptr) {
            std::fclose(file);
            break;
        }
        Pause(0.01);
    }
    std::remove(name);
}

void DeleteNamedFile(int argc, char** argv) {
    const char* which = Setting("HATCH_DELETE_ARG", nullptr);
    if (which == nullptr) return;
    int n = std::atoi(which);
    if (n >= 1 && n < argc) std::remove(argv[n]);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything of its own is open.
    std::string openFiles = Setting("HATCH_OPEN_FILES", nullptr) != nullptr ? OpenFilesLine() : std::string();
    const char* logLine = Setting("HATCH_LOG_LINE", nullptr);
    if (logLine != nullptr && !AppendLogLine(logLine)) {
        std::fprintf(stderr, "record_hatch: cannot append to hatch.log\n");
        return 98;
    }
    if (!Record(argc, argv, openFiles)) {
        std::fprintf(stderr, "record_hatch: cannot write the record file\n");
        return 99;
    }
    WaitForFile();
    DeleteNamedFile(argc, argv);
    FillTheDisk();
    AppendToNamedFile();
    EditKeepingTheTime();
    MoveFolderAside();
    ChangeOwnFiles();
#ifdef _WIN32
    const char* sleep = Setting("HATCH_SLEEP", nullptr);
    if (sleep != nullptr) Pause(std::atof(sleep));
#endif
    const char* signal = Setting("HATCH_SIGNAL", nullptr);
    if (signal != nullptr) std::raise(std::atoi(signal));
    return static_cast<int>(std::strtoul(Setting("HATCH_EXIT", "0"), nullptr, 0));
}
