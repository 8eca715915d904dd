// A stand-in hatch program for the scenarios: it writes down how it was called.
//
// Every call appends one line to the file named by HATCH_RECORD ("hatch.rec" in the
// current directory when unset): each argument in square brackets, one blank between
// them, e.g. [-f] [dir/a.zip] [-a] [NEWS]. A call without arguments leaves an empty line.
//
// HATCH_DELETE_ARG=n  erase the file named by argument n afterwards, as a hatch program
//                     that moves the file into its outbound would.
// HATCH_EXIT=code     end with that exit code (0 when unset).
// HATCH_SIGNAL=n      end by raising signal n instead, as a hatch program that crashes or
//                     is killed would.
//
// Kept to <csignal>, <cstdio>, <cstdlib> and <cstring> so that the same file builds for
// DOS and Windows test runs.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    return std::fclose(record) == 0;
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
    const char* signal = Setting("HATCH_SIGNAL", nullptr);
    if (signal != nullptr) std::raise(std::atoi(signal));
    return std::atoi(Setting("HATCH_EXIT", "0"));
}
