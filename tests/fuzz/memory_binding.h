// A binding that keeps a whole node in memory, for running the logic many thousand
// times a second: files in a map, a fixed clock, program starts recorded, no system
// call. The end of the program throws RunEnded back to whoever started the run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/common/name_keeper.h"
#include "platform/system_binding.h"

struct RunEnded {
    int exitCode;
};

// The node folder every relative name starts from.
constexpr char kNodeFolder[] = "/node";

class MemoryBinding : public SystemBinding {
public:
    struct File {
        std::string content;
        uint32_t packedTime = 0;
        uint64_t identity = 0;  // which file it is, whatever its name
        uint64_t writes = 0;    // its last write, as a count
    };

    MemoryBinding();

    // The node as a run finds it. A name ending in "/" makes a folder. False when the
    // name is taken, or would need a file (or a name kept free) as its folder.
    bool AddFile(const std::string& name, const std::string& content, uint32_t packedTime = 0);
    // No folder is ever made under this name.
    void KeepFolderFree(const std::string& name);
    void SetClock(const ClockReading& clock) { clock_ = clock; }
    void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
    // The scratch area the binding hands, and the read block: none (the 128-byte buffer
    // alone), or `size` bytes read `block` at a time, where skip names are kept as the
    // 32-bit systems keep them.
    void SetScratch(uint32_t size, uint32_t block) {
        scratch_.assign(size, 0);
        facts_.ScratchArea = scratch_.empty() ? nullptr : scratch_.data();
        facts_.ScratchSize = size;
        facts_.ReadBlockSize = block;
        facts_.Names = scratch_.empty() ? nullptr : &kSpareNameKeeping;
    }
    // LockRun gives this instead of taking the lock.
    void SetLockResult(int32_t result) { lockResult_ = result; }
    // The n-th file operation from now fails with the error (0: none fails).
    void FailFileOperation(int n, int32_t error) {
        failAt_ = n == 0 ? 0 : operations_ + n;
        failWith_ = error;
    }

    // What the runs did.
    const std::map<std::string, File>& Files() const { return files_; }
    const std::string* Content(const std::string& name) const;
    const std::string& Console() const { return console_; }
    // The path each hatch was for: the name the presence check just looked up.
    const std::vector<std::string>& Hatched() const { return hatched_; }
    // Every name a listing of a folder gave.
    const std::set<std::string>& Listed() const { return listed_; }
    // The operation made to fail, with its file: "EraseName /node/out/a.txt".
    const std::string& FailedOperation() const { return failedOperation_; }
    void ForgetRun();  // the console, the hatches and the listed names

    // The absolute form of a name: relative to the node folder, "." and ".." gone.
    static std::string Normalized(const std::string& name);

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
    int32_t RenameOver(const char* from, const char* to) override { return ReplaceName(from, to); }
    int32_t StampOf(FileHandle handle, FileStamp& stamp) override;
    int32_t ReserveRoom(FileHandle handle, uint64_t length) override;
    int32_t ReadOnlyOf(const char* name, bool& readOnly) override;
    int32_t SetReadOnly(const char* name, bool readOnly) override;
    FileHandle ConsoleHandle() override { return kConsole; }
    bool IsDevice(FileHandle handle) override { return handle == kConsole; }

    int32_t FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) override;
    int32_t FindNext(SearchHandle& search, RawEntry& entry) override;
    void FindClose(SearchHandle& search) override;

    ClockReading ReadClock() override { return clock_; }
    int32_t RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) override;
    bool CommandFits(const char* program, const char* tail) override;
    Text ArgumentAt(int n) override;
    int32_t ArgumentLength(int n) override;
    [[noreturn]] void TerminateProcess(int exitCode) override;
    bool StopRequested() override { return false; }
    int32_t LockRun(const char* name) override;
    // Nothing but the run touches its files here.
    bool LocksStillHeld(Text& lost) override {
        (void)lost;
        return true;
    }
    bool StillNamed(FileHandle handle, const char* name) override { return PathOf(handle) == Normalized(name); }
    // Files stay open here; nothing changes them while a hatch program "runs".
    int32_t SetAside(FileHandle handle, AsideFile& aside) override {
        (void)handle;
        aside = AsideFile();
        return kNoError;
    }
    int32_t TakeBack(FileHandle handle, const char* name, bool writing, bool sameLength,
                     const AsideFile& aside) override {
        (void)handle, (void)name, (void)writing, (void)sameLength, (void)aside;
        return kNoError;
    }
    bool SameFile(const char* a, const char* b) override;
    bool SameFullName(const char* a, const char* b) override { return Normalized(a) == Normalized(b); }

    // Index memory up to 4 MiB, more than any input's section needs.
    bool HoldIndexWords(uint32_t count) override {
        indexWords_.assign(count <= (1u << 20) ? count : 0, 0);
        return indexWords_.size() == count;
    }
    uint32_t IndexWord(uint32_t n) override { return indexWords_[n]; }
    void SetIndexWord(uint32_t n, uint32_t value) override { indexWords_[n] = value; }
    void ReleaseIndexWords() override { indexWords_.clear(); }

private:
    static constexpr FileHandle kConsole = 1;

    struct OpenFileState {
        std::string path;
        size_t position = 0;
    };
    struct Search {
        std::vector<RawEntry> entries;
        size_t next = 0;
    };

    bool Faulted(const char* operation, const std::string& name);
    std::string PathOf(FileHandle handle) const;
    bool IsFolder(const std::string& path) const;
    int32_t MissingError(const std::string& path) const;
    RawEntry EntryFor(const std::string& path, const std::string& name) const;

    std::map<std::string, File> files_;
    std::set<std::string> folders_;
    std::set<std::string> protected_;
    std::map<FileHandle, OpenFileState> open_;
    std::map<intptr_t, Search> searches_;
    FileHandle nextHandle_ = 3;
    uint64_t nextIdentity_ = 1;
    intptr_t nextSearch_ = 1;
    ClockReading clock_{};
    std::vector<std::string> arguments_;
    int32_t lockResult_ = 0;
    int operations_ = 0;
    int failAt_ = 0;
    int32_t failWith_ = 0;
    std::string failedOperation_;
    std::string lastLookup_;
    std::string console_;
    std::vector<std::string> hatched_;
    std::set<std::string> listed_;
    std::vector<uint8_t> scratch_;
    std::vector<uint32_t> indexWords_;
};
