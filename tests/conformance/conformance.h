// The conformance suite: the duties of platform/system_binding.h as cases that any
// binding runs on its own system. Freestanding like the logic (no standard library, no
// heap), so that the same cases build with every system's tool chain.
//
// Each system has an entry point here, entries/<system>.cc, which makes its binding as
// its main.cc does and hands it to RunConformance with the system's path separator; the
// binding's CMakeLists.txt builds the program with
//     orvane_conformance(<binding library>)
//
// The program runs in an empty scratch folder that holds one empty subfolder, SUBDIR,
// and takes as its first argument its own name as the system would start it: it starts
// itself as a child (with the first argument CHILD) to see what a child inherits and how
// its end comes back. It prints one line per case and "N passed, N failed", and ends
// with 0 when every case passed, else 1. tests/conformance/run_conformance.py --system
// <name> runs it so, starting it as tests/scenarios/systems.py starts that system's
// programs: one CTest entry per system.
#pragma once

#include <stdint.h>

#include "platform/system_binding.h"
#include "platform/text.h"

// How a program of the suite asks itself to stop, as the system's operator would, and how
// a process that was asked ends: by that signal again (its number), or with its own exit
// code (0).
struct StopRequest {
    bool (*send)();  // false when the system gives no way to send one here
    uint32_t endsBySignal;
};

[[noreturn]] void RunConformance(SystemBinding& binding, char separator, const StopRequest& stop);

// What one case works with, and its first failure.
class Check {
public:
    Check(SystemBinding& system, char separator, const Text& self);

    SystemBinding& binding;
    const Text& Self() const { return self_; }  // the program's own name, to start itself
    char Separator() const { return separator_; }

    // Records `what` as the case's failure unless an earlier check failed already.
    void That(bool condition, const char* what);
    // The same, naming what came instead: "what: 2, expected 5".
    void Equal(int64_t got, int64_t expected, const char* what);
    // The duty does not bind this system; the case passes and says why.
    void NotHere(const char* why);

    StopRequest Stop = {nullptr, 0};  // the system's stop request, for the case that sends one

    bool Failed() const { return !failure_.IsEmpty(); }
    const Text& Failure() const { return failure_; }
    const Text& Note() const { return note_; }

    // "SUBDIR" + the separator + name, zero-terminated.
    const char* InFolder(const char* folder, const char* name);

private:
    char separator_;
    Text self_;
    Text failure_;
    Text note_;
    char path_[kTextCapacity + 1];
};

// Scratch files of the cases, all through the binding under test.
bool MakeFile(Check& check, const char* name, const char* content);
bool HasContent(Check& check, const char* name, const char* content);
bool Exists(SystemBinding& binding, const char* name);
// Zero-terminated copy of a text, for the binding's calls.
struct ZeroTerminated {
    explicit ZeroTerminated(const Text& text) { CopyToZ(text, bytes); }
    char bytes[kTextCapacity + 1];
};

// The cases, by the part of the contract they hold a binding to.
void OpenFailuresUseSharedNumbers(Check& check);
void DirectoryOpenedAsFileIsAccessDenied(Check& check);
void WritesAndReadsGiveTheirCounts(Check& check);
void RefusedWriteWritesNothing(Check& check);
void SeekAndTruncate(Check& check);
void AppendWritesLandAtTheEnd(Check& check);
void SyncOfFileAndConsoleSucceeds(Check& check);
void DiskFileIsNoDevice(Check& check);
void RenameOntoExistingNameIsAccessDenied(Check& check);
void EraseFailuresUseSharedNumbers(Check& check);
void ReplaceInOneStep(Check& check);
void SameFileFollowsNamesToFiles(Check& check);
void NameThatIsNoLinkLeadsToItself(Check& check);
void FullNamesOfNamesNoFileHas(Check& check);
void StampTellsWhatChanged(Check& check);
void RoomIsTakenAndCut(Check& check);
void ReadOnlyAttributeOfAFile(Check& check);
void RenameOverTakesNothingOfWhatStoodThere(Check& check);
void StillNamedTellsTheRunsFileFromAnother(Check& check);
void SetAsideFilesGoOnWhereTheyStood(Check& check);

void SearchListsNeitherDotNorDotDot(Check& check);
void SearchOfNothingGivesNoMoreOrNotFound(Check& check);
void NamedSearchGivesItsEntry(Check& check);
void MaskRuleKeepsDirectoriesOut(Check& check);
void TwoSearchesRunAtOnce(Check& check);
void NamesOnlyListingKeepsNamesAndKinds(Check& check);

void MissingProgramIsAnErrorOfRunProgram(Check& check);
void OutcomeSaysHowTheChildEnded(Check& check);
void ChildCannotUseTheRunsFiles(Check& check);
void CommandFitsWhatTheSystemTakes(Check& check);
void SecondLockIsRefused(Check& check);
void ClockReadsLocalDateAndTime(Check& check);
void ArgumentsCountFromOne(Check& check);
void SystemFactsAreFilled(Check& check);
void ScratchAreaOutlastsAChild(Check& check);
void FileBeingWrittenReadsAsWritten(Check& check);
void IndexMemoryOutlastsAChild(Check& check);
void StopRequestIsOnlyNoted(Check& check);

// What the program does when it was started as its own child.
[[noreturn]] void RunAsChild(SystemBinding& binding, const StopRequest& stop);
