// The layer of OS/2 calls on its own: the return codes and the case-blind look-up that
// the OS/2 binding relies on, so that a fault of the layer never passes for one of the
// binding, or the other way round.

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/os2/doscalls.h"
#include "tests/os2/layer_command_line.h"
#include "tests/os2/layer_names.h"
#include "unit/test_binding.h"

namespace {

constexpr ULONG kOpenExisting = OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
constexpr ULONG kCreateNew = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
constexpr ULONG kReadShared = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
constexpr ULONG kEveryEntry = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

class Os2LayerTest : public InTempFolder {
protected:
    static APIRET Open(const char* name, ULONG flags, ULONG mode, HFILE& handle) {
        ULONG action = 0;
        return DosOpen(name, &handle, &action, 0, FILE_NORMAL, flags, mode, nullptr);
    }

    static APIRET OpenAndClose(const char* name, ULONG flags = kOpenExisting, ULONG mode = kReadShared) {
        HFILE handle = 0;
        APIRET rc = Open(name, flags, mode, handle);
        if (rc == NO_ERROR) DosClose(handle);
        return rc;
    }

    // The names a search lists, one entry per call.
    static std::set<std::string> Listed(const char* pattern, ULONG attributes, APIRET* end = nullptr) {
        std::set<std::string> names;
        HDIR search = HDIR_CREATE;
        FILEFINDBUF3 found;
        ULONG count = 1;
        APIRET rc = DosFindFirst(pattern, &search, attributes, &found, sizeof found, &count, FIL_STANDARD);
        if (rc == NO_ERROR) {
            for (; rc == NO_ERROR; count = 1, rc = DosFindNext(search, &found, sizeof found, &count)) {
                EXPECT_EQ(1u, count);
                names.insert(std::string(found.achName, found.cchName));
            }
            EXPECT_EQ(NO_ERROR, DosFindClose(search));
        }
        if (end != nullptr) *end = rc;
        return names;
    }

    static FILEFINDBUF3 Entry(const char* name) {
        HDIR search = HDIR_CREATE;
        FILEFINDBUF3 found = {};
        ULONG count = 1;
        EXPECT_EQ(NO_ERROR, DosFindFirst(name, &search, kEveryEntry, &found, sizeof found, &count, FIL_STANDARD));
        DosFindClose(search);
        return found;
    }

    static void Script(const std::string& name, const std::string& body) {
        WriteFile(name, "#!/bin/sh\n" + body + "\n");
        ASSERT_EQ(0, chmod(name.c_str(), 0755));
    }

    static APIRET Exec(const char* program, const char* parameters, RESULTCODES& codes) {
        std::string arguments = std::string(program) + '\0' + parameters + '\0' + '\0';
        char failing[260] = {};
        return DosExecPgm(failing, sizeof failing, EXEC_SYNC, arguments.data(), nullptr, &codes, program);
    }
};

TEST_F(Os2LayerTest, ReturnCodesOfFailingCalls) {
    WriteFile("file.txt", "x");
    WriteFile("readonly.txt", "x");
    ASSERT_EQ(0, chmod("readonly.txt", 0444));
    ASSERT_EQ(0, mkdir("dir", 0777));
    WriteFile("notes.txt", "not a program\n");
    const struct {
        const char* what;
        std::function<APIRET()> call;
        APIRET rc;
    } cases[] = {
        {"open a missing file that must exist", [] { return OpenAndClose("missing.txt"); }, ERROR_OPEN_FAILED},
        {"create a file that must be new", [] { return OpenAndClose("file.txt", kCreateNew); }, ERROR_OPEN_FAILED},
        {"open in a missing directory", [] { return OpenAndClose("nodir\\x.txt"); }, ERROR_PATH_NOT_FOUND},
        {"open through a file", [] { return OpenAndClose("file.txt/x.txt"); }, ERROR_PATH_NOT_FOUND},
        {"open a directory", [] { return OpenAndClose("dir"); }, ERROR_ACCESS_DENIED},
        {"open with no sharing mode", [] { return OpenAndClose("file.txt", kOpenExisting, 0); },
         ERROR_INVALID_PARAMETER},
        {"delete a missing file", [] { return DosDelete("missing.txt"); }, ERROR_FILE_NOT_FOUND},
        {"delete in a missing directory", [] { return DosDelete("nodir/x.txt"); }, ERROR_PATH_NOT_FOUND},
        {"delete a directory", [] { return DosDelete("dir"); }, ERROR_ACCESS_DENIED},
        {"delete a read-only file", [] { return DosDelete("readonly.txt"); }, ERROR_ACCESS_DENIED},
        {"move onto an existing file", [] { return DosMove("file.txt", "readonly.txt"); }, ERROR_ACCESS_DENIED},
        {"move a missing file", [] { return DosMove("missing.txt", "new.txt"); }, ERROR_FILE_NOT_FOUND},
        {"move into a missing directory", [] { return DosMove("file.txt", "nodir/new.txt"); }, ERROR_PATH_NOT_FOUND},
        {"search for nothing that matches", [] {
             APIRET end;
             Listed("*.zip", kEveryEntry, &end);
             return end;
         }, ERROR_NO_MORE_FILES},
        {"search a named file that is missing", [] {
             APIRET end;
             Listed("missing.txt", kEveryEntry, &end);
             return end;
         }, ERROR_NO_MORE_FILES},
        {"search a missing directory", [] {
             APIRET end;
             Listed("nodir/*.*", kEveryEntry, &end);
             return end;
         }, ERROR_PATH_NOT_FOUND},
        {"search for volume labels", [] {
             APIRET end;
             Listed("*.*", kEveryEntry | 0x0008, &end);
             return end;
         }, ERROR_INVALID_PARAMETER},
        {"go on with a search never started", [] {
             FILEFINDBUF3 found;
             ULONG count = 1;
             return DosFindNext(12345, &found, sizeof found, &count);
         }, ERROR_INVALID_HANDLE},
        {"start a missing program", [] {
             RESULTCODES codes;
             return Exec("missing.exe", "", codes);
         }, ERROR_FILE_NOT_FOUND},
        {"start a text file", [] {
             RESULTCODES codes;
             return Exec("notes.txt", "", codes);
         }, ERROR_INVALID_EXE_SIGNATURE},
        {"start a directory", [] {
             RESULTCODES codes;
             return Exec("dir", "", codes);
         }, ERROR_ACCESS_DENIED},
        {"full name into too small a buffer", [] {
             char small[4];
             return DosQueryPathInfo("file.txt", FIL_QUERYFULLNAME, small, sizeof small);
         }, ERROR_BUFFER_OVERFLOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rc, c.call());
    }
}

TEST_F(Os2LayerTest, SharingModesHoldAgainstEveryOtherOpen) {
    WriteFile("shared.txt", "x");
    HFILE reader = 0;
    ASSERT_EQ(NO_ERROR, Open("shared.txt", kOpenExisting, kReadShared, reader));
    constexpr ULONG kDenyAll = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE;
    EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenAndClose("SHARED.TXT", kOpenExisting, kDenyAll));
    EXPECT_EQ(NO_ERROR, OpenAndClose("shared.txt"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, DosDelete("shared.txt"));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, DosMove("shared.txt", "moved.txt"));
    ASSERT_EQ(NO_ERROR, DosClose(reader));

    HFILE lock = 0;
    ASSERT_EQ(NO_ERROR, Open("shared.txt", kOpenExisting, kDenyAll, lock));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenAndClose("shared.txt"));
    // Replacing it may not empty the file the other open holds.
    EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenAndClose("shared.txt", OPEN_ACTION_REPLACE_IF_EXISTS,
                                                    OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE));
    EXPECT_EQ("x", ReadFile("shared.txt"));
    ASSERT_EQ(NO_ERROR, DosClose(lock));
    EXPECT_EQ(NO_ERROR, DosDelete("shared.txt"));
}

TEST(Os2LayerPipeTest, AWriteToAPipeNobodyReadsFails) {
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    close(ends[0]);
    ULONG written = 99;
    char line[] = "line";
    EXPECT_EQ(ERROR_BROKEN_PIPE, DosWrite(static_cast<HFILE>(ends[1]), line, 4, &written));
    EXPECT_EQ(0u, written);
    close(ends[1]);
}

TEST_F(Os2LayerTest, AFifoOpensWithoutWaitingForItsOtherEnd) {
    ASSERT_EQ(0, mkfifo("fifo", 0666));
    HFILE handle = 0;
    ASSERT_EQ(NO_ERROR, Open("FIFO", kOpenExisting, kReadShared, handle));
    ULONG type = 99;
    EXPECT_EQ(NO_ERROR, DosQueryHType(handle, &type, nullptr));
    EXPECT_EQ(static_cast<ULONG>(HANDTYPE_PIPE), type);
    char byte;
    ULONG got = 99;
    EXPECT_EQ(NO_ERROR, DosRead(handle, &byte, 1, &got));
    EXPECT_EQ(0u, got);
    EXPECT_EQ(NO_ERROR, DosClose(handle));
}

TEST_F(Os2LayerTest, NamesAreLookedUpWithoutRegardToCase) {
    ASSERT_EQ(0, mkdir("Out", 0777));
    WriteFile("Out/Mixed.Txt", "abc");
    const struct {
        const char* name;
        APIRET rc;
    } cases[] = {
        {"Out/Mixed.Txt", NO_ERROR},
        {"OUT/MIXED.TXT", NO_ERROR},
        {"out\\mixed.txt", NO_ERROR},
        {".\\OUT\\..\\out\\MIXED.txt", NO_ERROR},
        {"OUT/OTHER.TXT", ERROR_OPEN_FAILED},
        {"NOTHERE/MIXED.TXT", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rc, OpenAndClose(c.name));
    }
    // A search names the entry as the directory spells it, for a name and a pattern alike.
    EXPECT_EQ("Mixed.Txt", std::string(Entry("OUT/MIXED.TXT").achName));
    EXPECT_EQ(std::set<std::string>({"Mixed.Txt"}), Listed("OUT/M*.T?T", FILE_NORMAL));
    // A new file keeps the spelling it was given, in the directory that was found.
    constexpr ULONG kWriteShared = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE;
    EXPECT_EQ(NO_ERROR, OpenAndClose("OUT/NEW.TXT", OPEN_ACTION_CREATE_IF_NEW, kWriteShared));
    EXPECT_TRUE(Exists("Out/NEW.TXT"));
    EXPECT_EQ(NO_ERROR, DosMove("out/new.txt", "OUT/RENAMED.TXT"));
    EXPECT_TRUE(Exists("Out/RENAMED.TXT"));
    EXPECT_EQ(NO_ERROR, DosDelete("out/renamed.txt"));
    EXPECT_FALSE(Exists("Out/RENAMED.TXT"));
}

TEST_F(Os2LayerTest, SearchAttributesLeaveOutWhatTheMaskDoesNotAllow) {
    ASSERT_EQ(0, mkdir("d", 0777));
    WriteFile("d/plain.txt", "12345");
    WriteFile("d/.hidden", "x");
    WriteFile("d/readonly.txt", "x");
    ASSERT_EQ(0, chmod("d/readonly.txt", 0444));
    ASSERT_EQ(0, mkdir("d/sub", 0777));
    EXPECT_EQ(std::set<std::string>({"plain.txt", "readonly.txt"}), Listed("d/*.*", FILE_NORMAL));
    EXPECT_EQ(std::set<std::string>({".", "..", "plain.txt", "readonly.txt", ".hidden", "sub"}),
              Listed("d/*.*", kEveryEntry));
    EXPECT_EQ(std::set<std::string>({".", "..", "sub"}), Listed("d/*", FILE_DIRECTORY | (FILE_DIRECTORY << 8)));
    EXPECT_EQ(std::set<std::string>({"readonly.txt"}), Listed("d/*", FILE_READONLY << 8));
    EXPECT_EQ(FILE_ARCHIVED, Entry("d/plain.txt").attrFile);
    EXPECT_EQ(5u, Entry("d/plain.txt").cbFile);
    EXPECT_EQ(FILE_ARCHIVED | FILE_HIDDEN, Entry("d/.hidden").attrFile);
    EXPECT_EQ(FILE_ARCHIVED | FILE_READONLY, Entry("d/readonly.txt").attrFile);
    EXPECT_EQ(FILE_DIRECTORY, Entry("d/sub").attrFile);
    EXPECT_EQ(0u, Entry("d/sub").cbFile);
}

TEST_F(Os2LayerTest, SearchGivesTheLastWriteInLocalTime) {
    WriteFile("dated.txt", "x");
    struct tm local = {};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 58;
    local.tm_isdst = -1;
    struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(0, utimes("dated.txt", times));
    FILEFINDBUF3 found = Entry("dated.txt");
    EXPECT_EQ(21, found.fdateLastWrite.year);
    EXPECT_EQ(12, found.fdateLastWrite.month);
    EXPECT_EQ(31, found.fdateLastWrite.day);
    EXPECT_EQ(23, found.ftimeLastWrite.hours);
    EXPECT_EQ(59, found.ftimeLastWrite.minutes);
    EXPECT_EQ(29, found.ftimeLastWrite.twosecs);
}

TEST_F(Os2LayerTest, SeveralEntriesPerCallAreChainedByOffset) {
    for (const char* name : {"a.txt", "bb.txt", "ccc.txt"}) WriteFile(name, "x");
    char buffer[4096];
    HDIR search = HDIR_CREATE;
    ULONG count = 10;
    ASSERT_EQ(NO_ERROR, DosFindFirst("*.txt", &search, FILE_NORMAL, buffer, sizeof buffer, &count, FIL_STANDARD));
    EXPECT_EQ(3u, count);
    std::set<std::string> names;
    for (char* at = buffer;; at += reinterpret_cast<FILEFINDBUF3*>(at)->oNextEntryOffset) {
        auto* entry = reinterpret_cast<FILEFINDBUF3*>(at);
        names.insert(entry->achName);
        if (entry->oNextEntryOffset == 0) break;
        EXPECT_EQ(0u, entry->oNextEntryOffset % 4);
    }
    EXPECT_EQ(std::set<std::string>({"a.txt", "bb.txt", "ccc.txt"}), names);
    EXPECT_EQ(NO_ERROR, DosFindClose(search));
    EXPECT_EQ(ERROR_INVALID_HANDLE, DosFindClose(search));
}

TEST(Os2LayerNamesTest, PatternsMatchAsOnOs2WithoutRegardToCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README", true},      {"*.*", "a.b.c", true},       {"*.ZIP", "news.zip", true},
        {"*.ZIP", "news.zip.bak", false}, {"A?C.TXT", "abc.txt", true}, {"A?C.TXT", "ac.txt", false},
        {"SOFT*.*", "softa.zip", true}, {"SOFT*.*", "soft", true},  {"*", ".hidden", true},
        {"NEWS.*", "NEWS", true},     {"X*Y", "xaby", true},        {"X*Y", "xab", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
        EXPECT_EQ(c.matches, NameMatches(c.pattern, c.name));
    }
    EXPECT_TRUE(SameNameIgnoringCase("\xA0\xE0\xEF.txt", "\x80\x90\x9F.TXT"));  // Russian letters of code page 866
}

TEST(Os2LayerCommandLineTest, ArgumentsAreJoinedAndSplitAsOs2ProgramsDo) {
    std::string line = Os2CommandLine({"orvane-os2", "-C", "my node.cfg", "", "x"});
    EXPECT_EQ(std::string("orvane-os2\0-C \"my node.cfg\" \"\" x\0\0", 34), line);
    EXPECT_EQ(std::vector<std::string>({"/C", "a b", "cd ef", "g"}),
              ParameterWords(" /C \t\"a b\" c\"d e\"f \"\" \"\"g"));
    EXPECT_EQ(std::vector<std::string>({"open ended"}), ParameterWords("\"open ended"));

    PTIB thread = nullptr;
    PPIB process = nullptr;
    ASSERT_EQ(NO_ERROR, DosGetInfoBlocks(&thread, &process));
    EXPECT_NE(nullptr, thread);
    EXPECT_EQ(static_cast<ULONG>(getpid()), process->pib_ulpid);
    std::string program = process->pib_pchcmd;
    EXPECT_NE(std::string::npos, program.find("unit_tests"));
}

TEST_F(Os2LayerTest, ChildProgramsEndWithTheirResultOrATerminationCode) {
    Script("report.sh", "printf '[%s]' \"$@\" > args.txt; exit 7");
    RESULTCODES codes = {99, 99};
    ASSERT_EQ(NO_ERROR, Exec("REPORT.SH", "a \"b c\"  d", codes));
    EXPECT_EQ(static_cast<ULONG>(TC_EXIT), codes.codeTerminate);
    EXPECT_EQ(7u, codes.codeResult);
    EXPECT_EQ("[a][b c][d]", ReadFile("args.txt"));

    Script("killed.sh", "kill -KILL $$");
    ASSERT_EQ(NO_ERROR, Exec("killed.sh", "", codes));
    EXPECT_EQ(static_cast<ULONG>(TC_KILLPROCESS), codes.codeTerminate);
    Script("trap.sh", "kill -SEGV $$");
    ASSERT_EQ(NO_ERROR, Exec("trap.sh", "", codes));
    EXPECT_EQ(static_cast<ULONG>(TC_EXCEPTION), codes.codeTerminate);
}

}  // namespace
