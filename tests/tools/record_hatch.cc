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
// HATCH_RAW=1         (Windows) also write the command line as the system handed it
//                     over (GetCommandLineA), as a line "raw <command line>" after the
//                     arguments: the quotes and blanks that splitting takes away.
// HATCH_SLEEP=s       (Windows) stay that many seconds (0.05, say) after the record, as a
//                     hatch program that takes its time would.
//
// Kept to <csignal>, <cstdio>, <cstdlib> and <cstring> (and on Windows the calls that give
// the command line and wait) so that the same file builds for DOS and Windows test runs.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

const char* Setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

bool Record(int argc, char** argv) {
    std::FILE* record = std::fopen(Setting("HATCH_RECORD", "hatch.rec"), "a");
    if (record == nullptr) return false;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) std::fputc(' ', record);
        std::fputc('[', record);
        std::fwrite(argv[i], 1, std::strlen(argv[i]), record);
        std::fputc(']', record);
    }
    std::fputc('\n', record);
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

void DeleteNamedFile(int argc, char** argv) {
    const char* which = Setting("HATCH_DELETE_ARG", nullptr);
    if (which == nullptr) return;
    int n = std::atoi(which);
    if (n >= 1 && n < argc) std::remove(argv[n]);
}

}  // namespace

int main(int argc, char** argv) {
    if (!Record(argc, argv)) {
        std::fprintf(stderr, "record_hatch: cannot write the record file\n");
        return 99;
    }
    DeleteNamedFile(argc, argv);
    AppendToNamedFile();
#ifdef _WIN32
    const char* sleep = Setting("HATCH_SLEEP", nullptr);
    if (sleep != nullptr) Sleep(static_cast<DWORD>(std::atof(sleep) * 1000));
#endif
    const char* signal = Setting("HATCH_SIGNAL", nullptr);
    if (signal != nullptr) std::raise(std::atoi(signal));
    return static_cast<int>(std::strtoul(Setting("HATCH_EXIT", "0"), nullptr, 0));
}
