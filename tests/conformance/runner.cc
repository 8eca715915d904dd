// The runner: every case once, one line each, and the count.

#include "conformance.h"

namespace {

struct Case {
    const char* name;
    void (*run)(Check&);
};

const Case kCases[] = {
    {"open of a missing file gives 2, of a missing directory 3", OpenFailuresUseSharedNumbers},
    {"a directory opened as a file gives 5", DirectoryOpenedAsFileIsAccessDenied},
    {"writes and reads give their counts, 0 at the end", WritesAndReadsGiveTheirCounts},
    {"a write the system refuses writes nothing", RefusedWriteWritesNothing},
    {"seek gives the position, truncate cuts there", SeekAndTruncate},
    {"writes to append land at the end", AppendWritesLandAtTheEnd},
    {"syncing a file and the console succeeds", SyncOfFileAndConsoleSucceeds},
    {"a disk file is no device", DiskFileIsNoDevice},
    {"rename onto an existing name gives 5", RenameOntoExistingNameIsAccessDenied},
    {"erase of a missing file gives 2, of a directory 5", EraseFailuresUseSharedNumbers},
    {"replace in one step puts a file in place of another", ReplaceInOneStep},
    {"same file follows names to their files", SameFileFollowsNamesToFiles},
    {"a name that is no link leads to itself", NameThatIsNoLinkLeadsToItself},
    {"full names of names no file has", FullNamesOfNamesNoFileHas},
    {"a file's stamp tells what changed, a chmod aside", StampTellsWhatChanged},
    {"room is taken past the pointer and cut there", RoomIsTakenAndCut},
    {"the read-only attribute of a file", ReadOnlyAttributeOfAFile},
    {"a file of the run's own goes over another, taking nothing", RenameOverTakesNothingOfWhatStoodThere},
    {"the run's file is told from another under its name", StillNamedTellsTheRunsFileFromAnother},
    {"files set aside around a child go on where they stood", SetAsideFilesGoOnWhereTheyStood},
    {"search lists neither . nor ..", SearchListsNeitherDotNorDotDot},
    {"search for nothing gives 2 or 18 and holds nothing", SearchOfNothingGivesNoMoreOrNotFound},
    {"a named search gives its entry", NamedSearchGivesItsEntry},
    {"the mask rule keeps directories out", MaskRuleKeepsDirectoriesOut},
    {"two searches run at once", TwoSearchesRunAtOnce},
    {"a names-only listing keeps the names and their kinds", NamesOnlyListingKeepsNamesAndKinds},
    {"a missing program is an error of RunProgram", MissingProgramIsAnErrorOfRunProgram},
    {"the outcome says how the child ended", OutcomeSaysHowTheChildEnded},
    {"a child cannot use the run's files", ChildCannotUseTheRunsFiles},
    {"command fits what the system takes", CommandFitsWhatTheSystemTakes},
    {"a second lock is refused", SecondLockIsRefused},
    {"the clock reads a local date and time", ClockReadsLocalDateAndTime},
    {"arguments count from 1", ArgumentsCountFromOne},
    {"system facts", SystemFactsAreFilled},
    {"the scratch area outlasts a child", ScratchAreaOutlastsAChild},
    {"index memory outlasts a child", IndexMemoryOutlastsAChild},
    {"a file being written reads as written", FileBeingWrittenReadsAsWritten},
    {"a stop request is only noted, and ends the process as asked", StopRequestIsOnlyNoted},
};

void Say(SystemBinding& binding, Text line) {
    Append(line, "\r\n");
    uint32_t written = 0;
    binding.WriteBytes(binding.ConsoleHandle(), line.bytes, line.length, written);
}

}  // namespace

void RunConformance(SystemBinding& binding, char separator, const StopRequest& stop) {
    if (Equals(binding.ArgumentAt(1), "CHILD")) RunAsChild(binding, stop);
    Text self = binding.ArgumentAt(1);
    int passed = 0;
    int failed = 0;
    for (const Case& each : kCases) {
        Check check(binding, separator, self);
        check.Stop = stop;
        each.run(check);
        Text line = check.Failed() ? "FAIL " : "ok   ";
        Append(line, each.name);
        if (check.Failed()) {
            Append(line, ": ");
            Append(line, check.Failure());
        } else if (!check.Note().IsEmpty()) {
            Append(line, " (");
            Append(line, check.Note());
            Append(line, ")");
        }
        Say(binding, line);
        ++(check.Failed() ? failed : passed);
    }
    Text total;
    AppendDecimal(total, passed);
    Append(total, " passed, ");
    AppendDecimal(total, failed);
    Append(total, " failed");
    Say(binding, total);
    binding.TerminateProcess(failed == 0 ? 0 : 1);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}
