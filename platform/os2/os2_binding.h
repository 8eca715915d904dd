// The binding for OS/2, over the control-program calls of module DOSCALLS.
#pragma once

#include "platform/system_binding.h"

namespace os2 {

class Os2Binding : public SystemBinding {
public:
    Os2Binding();
    // Takes its handler of the signal exceptions off the chain, as OS/2 wants before the
    // frame that holds it goes.
    ~Os2Binding();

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
    Text ArgumentAt(int n) override;
    int32_t ArgumentLength(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;
    bool StopRequested() override;

    int32_t LockRun(const char* name) override;
    bool LocksStillHeld(Text& lost) override;
    bool SameFile(const char* a, const char* b) override;
    bool SameFullName(const char* a, const char* b) override;

private:
    // The link of thread 1's chain of exception handlers that notes a stop request, in
    // the form of an EXCEPTIONREGISTRATIONRECORD: OS/2 wants it on the thread's stack,
    // where the binding lies (main.cc).
    struct HandlerLink {
        void* previous;
        void* handler;
    } stopHandler_ = {nullptr, nullptr};
    static constexpr int kMostLocks = 2;  // the current folder's, and one beside the configuration
    struct HeldLock {
        uint32_t handle;
        char name[kTextCapacity + 1];  // as LockRun was given it
    };
    HeldLock locks_[kMostLocks] = {};
    int lockCount_ = 0;
};

}  // namespace os2
