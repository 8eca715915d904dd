// The binding for OS/2, over the control-program calls of module DOSCALLS.
#pragma once

#include "platform/system_binding.h"

class Os2Binding : public SystemBinding {
public:
    int32_t OpenFile(const char* name, OpenMode mode, FileHandle& handle) override;
    int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) override;
    int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override;
    int32_t SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) override;
    int32_t TruncateAtPosition(FileHandle handle) override;
    int32_t SyncToDisk(FileHandle handle) override;
    int32_t CloseHandle(FileHandle handle) override;
    int32_t EraseName(const char* name) override;
    int32_t RenameFile(const char* from, const char* to) override;
    int32_t ReplaceName(const char* from, const char* to) override;
    FileHandle ConsoleHandle() override;
    bool IsDevice(FileHandle handle) override;
    uint32_t ReadBlockSize() override;

    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override;
    int32_t FindNext(SearchHandle& search, RawEntry& entry) override;
    void FindClose(SearchHandle& search) override;

    ClockReading ReadClock() override;
    int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) override;
    bool CommandFits(const char* program, const char* tail) override;
    const char* InterpreterSpecialBytes() override;
    Text ArgumentAt(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;

    int32_t LockRun(const char* name) override;
    bool SameFile(const char* a, const char* b) override;
    uint8_t* ScratchArea(uint32_t& size) override;
    bool HoldIndexWords(uint32_t count) override;
    uint32_t IndexWord(uint32_t n) override;
    void SetIndexWord(uint32_t n, uint32_t value) override;

    const char* Banner() override;
    bool NamesAreCaseSensitive() override;
    bool ReplacesInOneStep() override;
    int FailureExitCode(int32_t status) override;

private:
    bool IsAppending(FileHandle handle) const;

    // OS/2 opens have no append mode: these handles go to the file's end before each
    // write. As many as the shared layer keeps text files open, and some to spare.
    static constexpr int kMostAppending = 16;
    FileHandle appending_[kMostAppending] = {};
    int appendingCount_ = 0;
};
