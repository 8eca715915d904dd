// Child programs (the program starts itself), command limits, the run lock, the clock,
// the command line and the system's facts.

#include "config/line_words.h"
#include "conformance.h"
#include "platform/error_codes.h"

namespace {

// The child's tail: CHILD, then what it does.
Text ChildTail(const char* what) {
    Text tail = "CHILD ";
    Append(tail, what);
    return tail;
}

// Starts the program itself with the tail; false, and the case failed, when it could not.
bool StartSelf(Check& check, const Text& tail, ProgramOutcome& outcome) {
    if (check.Self().IsEmpty()) {
        check.That(false, "no first argument names the program itself");
        return false;
    }
    ZeroTerminated self(check.Self());
    ZeroTerminated tailZ(tail);
    check.binding.SwapInterruptVectors();
    int32_t result = check.binding.RunProgram(self.bytes, tailZ.bytes, outcome);
    check.binding.SwapInterruptVectors();
    check.Equal(result, 0, "the program could not start itself");
    return result == kNoError;
}

constexpr char kLockName[] = "RUN.LCK";

constexpr char kStoppedName[] = "STOPPED.TXT";
constexpr int kStopNotSent = 92;

// The child of a stop request: it asks itself to stop twice, goes on (leaving STOPPED.TXT
// to say so) and ends with 7, or says why it could not.
[[noreturn]] void StopItself(SystemBinding& binding, const StopRequest& stop) {
    if (binding.StopRequested()) binding.TerminateProcess(91);
    if (stop.send == nullptr || !stop.send()) binding.TerminateProcess(kStopNotSent);
    stop.send();
    if (!binding.StopRequested()) binding.TerminateProcess(93);
    FileHandle file = 0;
    if (binding.OpenFile(kStoppedName, OpenMode::CreateEmpty, file) == kNoError) binding.CloseHandle(file);
    binding.TerminateProcess(7);
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

}  // namespace

// CHILD <exit code> | CHILD WRITE <handle> | CHILD LOCK | CHILD STOP: exits with the code,
// with the bytes it could write through the handle, with what LockRun gave, or as a
// process asked to stop ends.
void RunAsChild(SystemBinding& binding, const StopRequest& stop) {
    Text what = binding.ArgumentAt(2);
    if (Equals(what, "STOP")) StopItself(binding, stop);
    if (Equals(what, "LOCK")) binding.TerminateProcess(binding.LockRun(kLockName));
    if (Equals(what, "WRITE")) {
        uint32_t written = 0;
        binding.WriteBytes(static_cast<FileHandle>(WordValue(binding.ArgumentAt(3))), "inherited", 9, written);
        binding.TerminateProcess(static_cast<int>(written));
    }
    binding.TerminateProcess(WordValue(what));
    __builtin_unreachable();  // the binding's [[noreturn]] is not seen through the virtual call
}

void MissingProgramIsAnErrorOfRunProgram(Check& check) {
    SystemBinding& binding = check.binding;
    ProgramOutcome outcome;
    outcome.Code = 77;
    check.Equal(binding.RunProgram("NOPROG.EXE", "", outcome), kFileNotFound, "start of a missing program");
    check.Equal(binding.RunProgram(check.InFolder("NODIR", "NOPROG.EXE"), "", outcome), kPathNotFound,
                "start of a program in a missing directory");
    check.Equal(outcome.Code, 77, "a program that never started has an outcome");
}

void OutcomeSaysHowTheChildEnded(Check& check) {
    const char* const codes[] = {"0", "3"};
    for (const char* code : codes) {
        ProgramOutcome outcome;
        if (!StartSelf(check, ChildTail(code), outcome)) return;
        check.That(!outcome.EndedBySignal, "a child that ended by itself ended otherwise");
        check.Equal(outcome.Code, WordValue(code), "the child's exit code");
    }
}

// The hatch program gets none of the run's handles, however the run made them: it can
// neither write into the run's files through them nor keep them open after the run.
void ChildCannotUseTheRunsFiles(Check& check) {
    SystemBinding& binding = check.binding;
    constexpr int kWays = 3;  // created, opened to append, made as one of the run's own
    FileHandle handles[kWays] = {};
    check.Equal(binding.OpenFile("CHILD.TXT", OpenMode::CreateEmpty, handles[0]), 0, "create");
    check.Equal(binding.OpenFile("CHILD.TXT", OpenMode::Append, handles[1]), 0, "open to append");
    check.Equal(binding.CreateOwnFile("OWN.TXT", "CHILD.TXT", handles[2]), 0, "make one of the run's own files");
    for (int way = 0; way < kWays && !check.Failed(); ++way) {
        Text what = "WRITE ";
        AppendDecimal(what, handles[way]);
        ProgramOutcome outcome;
        if (StartSelf(check, ChildTail(ZeroTerminated(what).bytes), outcome)) {
            check.Equal(outcome.Code, 0, "bytes the child wrote through a handle of the run");
        }
    }
    for (int way = 0; way < kWays; ++way) binding.CloseHandle(handles[way]);
    check.That(HasContent(check, "CHILD.TXT", ""), "the child wrote into the run's file");
    check.That(HasContent(check, "OWN.TXT", ""), "the child wrote into the run's own file");
    binding.EraseName("CHILD.TXT");
    binding.EraseName("OWN.TXT");
}

void CommandFitsWhatTheSystemTakes(Check& check) {
    SystemBinding& binding = check.binding;
    check.That(binding.CommandFits("HATCH.EXE", ""), "a short name and no tail");
    check.That(binding.CommandFits("HATCH.EXE", "-f NEWS.ZIP -a NEWS"), "a short command");
    char tail[1001];
    for (int i = 0; i < 1000; ++i) tail[i] = 'X';
    tail[1000] = 0;
    check.That(!binding.CommandFits("HATCH.EXE", tail), "a tail of 1000 bytes fits");
}

// A system that runs one program at a time gives 0 every time and makes no file; every
// other refuses a second lock, in this process and in a child.
void SecondLockIsRefused(Check& check) {
    SystemBinding& binding = check.binding;
    check.Equal(binding.LockRun(kLockName), 0, "the first lock");
    int32_t second = binding.LockRun(kLockName);
    if (second == kNoError) {
        check.That(!Exists(binding, kLockName), "a second lock was given, and a lock file made");
        check.NotHere("one program at a time: no lock to take");
        return;
    }
    check.Equal(second, kRunInProgress, "a second lock in the same process");
    check.That(binding.SameFile(kLockName, kLockName), "the lock file is not the same file as itself");
    ProgramOutcome outcome;
    if (StartSelf(check, ChildTail("LOCK"), outcome)) check.Equal(outcome.Code, kRunInProgress, "a lock in a child");
    // Last: a lock file another program erased keeps no run out any more.
    Text lost;
    check.That(binding.LocksStillHeld(lost), "the lock just taken is not held");
    if (binding.EraseName(kLockName) != kNoError) return;  // the system keeps it while it is held
    check.That(!binding.LocksStillHeld(lost) && Equals(lost, kLockName), "an erased lock is still held");
}

void ClockReadsLocalDateAndTime(Check& check) {
    ClockReading now = check.binding.ReadClock();
    const CalendarDate& date = now.Date;
    const TimeOfDay& time = now.Time;
    check.That(date.Year >= 2000 && date.Year <= 2107, "the year");
    check.That(date.Month >= 1 && date.Month <= 12, "the month");
    check.That(date.Day >= 1 && date.Day <= 31, "the day");
    check.That(date.DayOfWeek <= 6, "the day of the week");
    check.That(time.Hour <= 23 && time.Minute <= 59 && time.Second <= 59, "the time of day");
    check.That(time.Hundredths <= 99, "the hundredths");
}

void ArgumentsCountFromOne(Check& check) {
    SystemBinding& binding = check.binding;
    check.That(!binding.ArgumentAt(1).IsEmpty(), "the first argument is empty");
    check.That(binding.ArgumentAt(2).IsEmpty(), "a second argument that was never given");
    check.That(binding.ArgumentAt(9).IsEmpty(), "the ninth of one argument");
    check.That(binding.ArgumentLength(1) == binding.ArgumentAt(1).length, "the first argument's length");
    check.That(binding.ArgumentLength(2) == -1, "the length of an argument that was never given");
}

void SystemFactsAreFilled(Check& check) {
    const SystemFacts& facts = check.binding.Facts();
    check.That(facts.SystemTag != nullptr && facts.SystemTag[0] != 0, "no system tag for the banner");
    check.That(facts.InterpreterSpecialBytes != nullptr, "no interpreter bytes, not even empty ones");
    check.That(facts.ReadBlockSize > 0, "a read block of no bytes");
}

// The area is the program's for the whole run: a child started meanwhile leaves it as
// it was (on DOS it lies inside the image the program keeps).
void ScratchAreaOutlastsAChild(Check& check) {
    SystemBinding& binding = check.binding;
    uint32_t size = binding.Facts().ScratchSize;
    uint8_t* area = binding.Facts().ScratchArea;
    if (size == 0) {
        check.NotHere("no scratch area");
        return;
    }
    check.That(area != nullptr, "a scratch area at no address");
    if (area == nullptr) return;
    for (uint32_t i = 0; i < size; ++i) area[i] = static_cast<uint8_t>(i * 31 + 7);
    ProgramOutcome outcome;
    if (!StartSelf(check, ChildTail("0"), outcome)) return;
    uint32_t changed = 0;
    for (uint32_t i = 0; i < size; ++i) changed += area[i] != static_cast<uint8_t>(i * 31 + 7);
    check.Equal(changed, 0, "bytes of the scratch area changed while a child ran");
}

// Index memory is the program's until it is given back, a child's run included (on DOS
// it is a block of its own beyond the segment), and comes zeroed at every hold.
void IndexMemoryOutlastsAChild(Check& check) {
    SystemBinding& binding = check.binding;
    check.That(!binding.HoldIndexWords(0xFFFFFFFFu), "index memory of 16 GiB was given");
    constexpr uint32_t kWords = 16384;  // the most DOS gives: 64 KiB
    if (!binding.HoldIndexWords(kWords)) {
        check.NotHere("no index memory of 64 KiB");
        return;
    }
    uint32_t nonzero = 0;
    for (uint32_t n = 0; n < kWords; ++n) nonzero += binding.IndexWord(n) != 0;
    check.Equal(nonzero, 0, "words of fresh index memory are not 0");
    for (uint32_t n = 0; n < kWords; ++n) binding.SetIndexWord(n, n * 2654435761u);
    ProgramOutcome outcome;
    if (!StartSelf(check, ChildTail("0"), outcome)) return;
    uint32_t changed = 0;
    for (uint32_t n = 0; n < kWords; ++n) changed += binding.IndexWord(n) != n * 2654435761u;
    check.Equal(changed, 0, "words of index memory changed while a child ran");
    check.That(binding.HoldIndexWords(4), "index memory could not be held again");
    check.That(binding.IndexWord(3) == 0, "index memory held again is not 0");
    binding.ReleaseIndexWords();
}

// The request comes to the child, which goes on after it (the program it waits for would
// be waited for, the work finished) and then ends as the system tells a stop.
void StopRequestIsOnlyNoted(Check& check) {
    SystemBinding& binding = check.binding;
    check.That(!binding.StopRequested(), "a stop was requested before any came");
    binding.EraseName(kStoppedName);
    ProgramOutcome outcome;
    if (!StartSelf(check, ChildTail("STOP"), outcome)) return;
    if (!outcome.EndedBySignal && outcome.Code == kStopNotSent) {
        check.NotHere("no stop request can be sent here");
        return;
    }
    check.That(Exists(binding, kStoppedName), "the child did not go on after its stop request");
    if (check.Stop.endsBySignal != 0) {
        check.That(outcome.EndedBySignal, "a child asked to stop did not end by its signal");
        check.Equal(outcome.Code, check.Stop.endsBySignal, "the signal a child asked to stop ended by");
    } else {
        check.That(!outcome.EndedBySignal, "a child asked to stop ended by a signal");
        check.Equal(outcome.Code, 7, "the exit code of a child asked to stop");
    }
    binding.EraseName(kStoppedName);
}
