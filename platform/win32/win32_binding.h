// The binding for 32-bit Windows (kernel32 and user32). This header stays free of
// windows.h, whose macros would rename the logic's own names: system handles are kept
// as plain values and turned back into HANDLE in the binding's .cc files.
#pragma once

#include "platform/system_binding.h"

namespace win32 {

class Win32Binding : public SystemBinding {
public:
    // Saves the console window's title, which every end of the program puts back.
    Win32Binding();

    int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) override;
    int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) override;
    int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override;
    int32_t AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                        uint32_t& written) override;
    int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) override;
    int32_t TruncateAtPosition(FileHandle handle) override;
    int32_t SyncToDisk(FileHandle handle) override;
    int32_t CloseHandle(FileHandle handle) override;
    int32_t EraseName(const char* name) override;
    int32_t RenameFile(const char* from, const char* to) override;
    int32_t ReplaceName(const char* from, const char* to) override;
    int32_t RenameOver(const char* from, const char* to) override;
    int32_t StampOf(FileHandle handle, FileStamp& stamp) override;
    int32_t ReserveRoom(FileHandle handle, uint64_t length) override;
    int32_t ReadOnlyOf(const char* name, bool& readOnly) override;
    int32_t SetReadOnly(const char* name, bool readOnly) override;
    FileHandle ConsoleHandle() override;
    bool IsDevice(FileHandle handle) override;
    bool StillNamed(FileHandle handle, const char* name) override;

    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override;
    int32_t FindNext(SearchHandle& search, RawEntry& entry) override;
    void FindClose(SearchHandle& search) override;

    ClockReading ReadClock() override;
    int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) override;
    bool CommandFits(const char* program, const char* tail) override;
    bool TakesNameAsWritten(const Text& name) override;
    Text ArgumentAt(int n) override;
    int32_t ArgumentLength(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;
    bool StopRequested() override;

    int32_t LockRun(const char* name) override;
    bool LocksStillHeld(Text& lost) override;
    bool SameFile(const char* a, const char* b) override;
    bool SameFullName(const char* a, const char* b) override;

    void SetStatusTitle(const Text& title) override;

private:
    void SaveConsoleTitle();
    void RestoreConsoleTitle();
    // The handle of the lock the run holds under that full name (ANSI), else 0.
    intptr_t HeldLockNamed(const char* ansi);

    static constexpr int kTitleBufferSize = 1024;

    static constexpr int kMostLocks = 2;  // the current folder's, and one beside the configuration
    static constexpr int kFullNameSize = 260;
    intptr_t lockHandles_[kMostLocks] = {};           // the open lock files, 0 for a lock not taken
    char lockNames_[kMostLocks][kFullNameSize] = {};  // their full names, ANSI
    char lockGiven_[kMostLocks][kTextCapacity + 1] = {};  // their names as LockRun was given them
    intptr_t consoleWindow_ = 0;  // the window whose title was the console's at start
    bool titleSaved_ = false;
    char savedTitle_[kTitleBufferSize] = {};
};

}  // namespace win32
