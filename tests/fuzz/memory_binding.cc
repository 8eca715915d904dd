/*
 * Keeps a whole file system in memory, so that a program run through it touches no real disk.
 * Names are first brought to one absolute form, which is the key into the shared tables of files
 * and folders. An open handle holds such a path and a position rather than the content, so it
 * looks its file up again on each use. Handle operations, and those that erase, rename or replace
 * by name, first pass a counter that can make one chosen operation fail. Searches work on a
 * listing taken at their start, and ending the process is a throw that leaves the files in place.
 */
#include "fuzz/memory_binding.h"

#include <string.h>

#include "platform/date_time.h"
#include "platform/error_codes.h"
#include "platform/common/wildcard.h"

namespace {

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Expects an absolute path as Normalized gives it: "/a/b" gives "/a", while "/a" and "/" both give
// "/". Loops that climb with it therefore have to stop at "/".
std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A system like this machine's, with no scratch area until the fuzzer gives one.
SystemFacts MemoryFacts() {
    SystemFacts facts;
    // These facts have to agree with the methods below: names are compared exactly as table keys,
    // and ReplaceName overwrites its target within one call.
    facts.SystemTag = "memory";
    facts.NamesAreCaseSensitive = true;
    facts.ReplacesInOneStep = true;
    facts.ExitAfterFailure = FailureExit::Status;
    return facts;
}

}  // namespace

MemoryBinding::MemoryBinding() : SystemBinding(MemoryFacts()) {
    // The root must be present from the start, because AddFile stops climbing at "/" and never
    // adds it. The node folder is where relative names land.
    folders_.insert("/");
    folders_.insert(kNodeFolder);
}

// Joins a relative name to the node folder, then rebuilds the path part by part. Empty parts and
// "." drop out and ".." removes the part before it, so "/a//b/../c" becomes "/a/c". A ".." at the
// root is ignored, so no path climbs above "/". Tables must be asked with this form, or one file
// could be held under two keys.
std::string MemoryBinding::Normalized(const std::string& name) {
    std::string whole = !name.empty() && name[0] == '/' ? name : std::string(kNodeFolder) + "/" + name;
    std::vector<std::string> parts;
    size_t at = 0;
    // Running while at equals the size lets the last part end at the string's end; the step past
    // it then ends the loop.
    while (at <= whole.size()) {
        size_t slash = whole.find('/', at);
        if (slash == std::string::npos) slash = whole.size();
        std::string part = whole.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    return path.empty() ? "/" : path;
}

// A name that a file or folder already holds, or that would need a file as its folder,
// is not laid out: a node holds one thing under each name.
bool MemoryBinding::AddFile(const std::string& name, const std::string& content, uint32_t packedTime) {
    if (name.find('\0') != std::string::npos) return false;  // no system has such a name
    std::string path = Normalized(name);
    if (files_.count(path) != 0 || IsFolder(path)) return false;
    // All checks come before the first insert, so a refused name leaves no half-made folders
    // behind.
    for (std::string folder = ParentOf(path); folder != "/"; folder = ParentOf(folder)) {
        if (files_.count(folder) != 0 || protected_.count(folder) != 0) return false;
    }
    // A trailing slash asks for a folder, and content is then ignored. Normalized drops that
    // slash, so it has to be read from the name as given.
    bool folder = !name.empty() && name.back() == '/';
    if (folder && protected_.count(path) != 0) return false;
    for (std::string parent = ParentOf(path); parent != "/"; parent = ParentOf(parent)) folders_.insert(parent);
    if (folder) {
        folders_.insert(path);
    } else {
        // A fresh identity for each file lets StampOf tell it from an earlier one under the same
        // path.
        files_[path] = File{content, packedTime, nextIdentity_++, 0};
    }
    return true;
}

// AddFile will then neither make this name a folder nor lay anything out below it, though a file
// may still take the name itself.
void MemoryBinding::KeepFolderFree(const std::string& name) { protected_.insert(Normalized(name)); }

const std::string* MemoryBinding::Content(const std::string& name) const {
    auto found = files_.find(Normalized(name));
    return found == files_.end() ? nullptr : &found->second.content;
}

void MemoryBinding::ForgetRun() {
    console_.clear();
    hatched_.clear();
    listed_.clear();
}

// Counts the call even when nothing fails. With failAt_ at 3 the third counted call fails and
// later ones go on as usual. Callers ask before they change any file, so a failed operation leaves
// the files as they were.
bool MemoryBinding::Faulted(const char* operation, const std::string& name) {
    if (++operations_ != failAt_) return false;
    failedOperation_ = std::string(operation) + " " + Normalized(name);
    return true;
}

std::string MemoryBinding::PathOf(FileHandle handle) const {
    auto state = open_.find(handle);
    return state == open_.end() ? std::string("?") : state->second.path;
}

bool MemoryBinding::IsFolder(const std::string& path) const { return folders_.count(path) != 0; }

// A name whose folder is missing, or is a file, has no path to it.
int32_t MemoryBinding::MissingError(const std::string& path) const {
    return IsFolder(ParentOf(path)) ? kFileNotFound : kPathNotFound;
}

int32_t MemoryBinding::OpenFile(const char* name, OpenMode mode, FileHandle& handle) {
    if (Faulted("Open", name)) return failWith_;
    std::string path = Normalized(name);
    if (IsFolder(path)) return kAccessDenied;
    auto found = files_.find(path);
    if (mode == OpenMode::CreateEmpty) {
        if (!IsFolder(ParentOf(path))) return kPathNotFound;
        // Creating over an existing file replaces its entry: the content is empty, the identity
        // new and the write count back at zero. Other handles on that path see the new file.
        files_[path] = File{std::string(),
                            PackDateTime({clock_.Date.Year, clock_.Date.Month, clock_.Date.Day, clock_.Time.Hour,
                                          clock_.Time.Minute, clock_.Time.Second}),
                            nextIdentity_++, 0};
    } else if (found == files_.end()) {
        return MissingError(path);
    }
    handle = nextHandle_++;
    open_[handle] = OpenFileState{path, 0};
    return kNoError;
}

int32_t MemoryBinding::ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    if (Faulted("ReadBytes", PathOf(handle))) return failWith_;
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    if (file == files_.end()) return kNoError;  // erased while open: nothing left to read
    const std::string& content = file->second.content;
    // The position may lie past the end after a seek or a truncation, and this test keeps the
    // unsigned subtraction from wrapping. At or past the end the read succeeds with got at zero.
    if (state->second.position < content.size()) {
        got = static_cast<uint32_t>(std::min<size_t>(count, content.size() - state->second.position));
        memcpy(buffer, content.data() + state->second.position, got);
        state->second.position += got;
    }
    return kNoError;
}

int32_t MemoryBinding::WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    if (Faulted("WriteBytes", handle == kConsole ? std::string("console") : PathOf(handle))) return failWith_;
    if (handle == kConsole) {
        console_.append(static_cast<const char*>(buffer), count);
        written = count;
        return kNoError;
    }
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    if (file == files_.end()) {
        written = count;  // erased while open: the bytes go nowhere, as on a POSIX system
        return kNoError;
    }
    std::string& content = file->second.content;
    size_t& position = state->second.position;
    // A position past the end leaves a gap, filled with zeros: three bytes held and a position of
    // 5 give two zero bytes before the new data.
    if (content.size() < position) content.resize(position, '\0');
    // Overwrites what lies under the write and grows the file by the rest. With "abcdef", position
    // 4 and count 5, two bytes are replaced by five and the size becomes 9.
    content.replace(position, std::min<size_t>(count, content.size() - position),
                    static_cast<const char*>(buffer), count);
    ++file->second.writes;
    position += count;
    written = count;
    return kNoError;
}

// A write at the end as it is now; counted and failed as any other write.
int32_t MemoryBinding::AppendBytes(FileHandle handle, const char* name, const void* buffer, uint32_t count,
                                   uint32_t& written) {
    (void)name;
    auto state = open_.find(handle);
    auto file = state == open_.end() ? files_.end() : files_.find(state->second.path);
    // The position moves before WriteBytes counts the call, so it stays at the end even if that
    // write is made to fail. A handle without a file goes on unchanged, and WriteBytes gives the
    // answer.
    if (file != files_.end()) state->second.position = file->second.content.size();
    return WriteBytes(handle, buffer, count, written);
}

int32_t MemoryBinding::SeekFile(FileHandle handle, int64_t offset, SeekFrom from, int64_t& position) {
    if (Faulted("SeekFile", PathOf(handle))) return failWith_;
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    int64_t size = file == files_.end() ? 0 : static_cast<int64_t>(file->second.content.size());
    // With ten bytes held, -3 from the end gives 7, while -11 gives -1 and is refused with the old
    // position kept. A target past the end is allowed and does not lengthen the file by itself.
    int64_t target = from == SeekFrom::End ? size + offset : offset;
    if (target < 0) return kAccessDenied;
    state->second.position = static_cast<size_t>(target);
    position = target;
    return kNoError;
}

int32_t MemoryBinding::TruncateAtPosition(FileHandle handle) {
    if (Faulted("TruncateAtPosition", PathOf(handle))) return failWith_;
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    if (file != files_.end()) {
        // This can also lengthen the file with zeros, when the position lies past the end. The
        // position itself stays.
        file->second.content.resize(state->second.position, '\0');
        ++file->second.writes;
    }
    return kNoError;
}

int32_t MemoryBinding::SyncToDisk(FileHandle handle) {
    if (Faulted("SyncToDisk", PathOf(handle))) return failWith_;
    return handle == kConsole || open_.count(handle) != 0 ? kNoError : kAccessDenied;
}

int32_t MemoryBinding::CloseHandle(FileHandle handle) {
    if (Faulted("CloseHandle", PathOf(handle))) return failWith_;
    // A close that was made to fail returns earlier, so the handle is still open after it.
    return open_.erase(handle) != 0 ? kNoError : kAccessDenied;
}

int32_t MemoryBinding::EraseName(const char* name) {
    if (Faulted("EraseName", name)) return failWith_;
    std::string path = Normalized(name);
    if (IsFolder(path)) return kAccessDenied;
    return files_.erase(path) != 0 ? kNoError : MissingError(path);
}

int32_t MemoryBinding::RenameFile(const char* from, const char* to) {
    if (Faulted("RenameFile", from)) return failWith_;
    std::string source = Normalized(from);
    std::string target = Normalized(to);
    if (files_.count(source) == 0) return MissingError(source);
    // An existing target is refused, and so is renaming a file to its own name; overwriting is
    // left to ReplaceName.
    if (files_.count(target) != 0 || IsFolder(target)) return kAccessDenied;
    if (!IsFolder(ParentOf(target))) return kPathNotFound;
    File moved = files_[source];
    files_.erase(source);
    files_[target] = moved;
    // Handles find their file by path, so those open on the source must be given the new one or
    // they would act as if it had been erased.
    for (auto& state : open_) {
        if (state.second.path == source) state.second.path = target;
    }
    return kNoError;
}

int32_t MemoryBinding::ReplaceName(const char* from, const char* to) {
    if (Faulted("ReplaceName", from)) return failWith_;
    std::string source = Normalized(from);
    std::string target = Normalized(to);
    if (files_.count(source) == 0) return MissingError(source);
    if (IsFolder(target)) return kAccessDenied;
    if (!IsFolder(ParentOf(target))) return kPathNotFound;
    if (source == target) return kNoError;
    File moved = files_[source];
    files_.erase(source);
    // Overwrites any file at the target. The moved entry brings its own identity, time and write
    // count, so a stamp taken of the old target no longer matches.
    files_[target] = moved;
    return kNoError;
}

int32_t MemoryBinding::StampOf(FileHandle handle, FileStamp& stamp) {
    if (Faulted("StampOf", PathOf(handle))) return failWith_;
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    if (file == files_.end()) return kFileNotFound;
    // The write count shows a change that keeps the size, such as overwriting bytes in place.
    stamp = FileStamp{0, file->second.identity, file->second.content.size(), file->second.writes};
    return kNoError;
}

// Memory never runs out: the room is the length alone.
int32_t MemoryBinding::ReserveRoom(FileHandle handle, uint64_t length) {
    if (Faulted("ReserveRoom", PathOf(handle))) return failWith_;
    auto state = open_.find(handle);
    if (state == open_.end()) return kAccessDenied;
    auto file = files_.find(state->second.path);
    // Only ever lengthens the file, with zeros. It moves no position and does not count as a
    // write, so a stamp shows it by the size alone.
    if (file != files_.end() && file->second.content.size() < length) file->second.content.resize(length, '\0');
    return kNoError;
}

// No file of the node is read-only.
int32_t MemoryBinding::ReadOnlyOf(const char* name, bool& readOnly) {
    if (Faulted("ReadOnlyOf", name)) return failWith_;
    readOnly = false;
    return files_.count(Normalized(name)) != 0 ? kNoError : MissingError(Normalized(name));
}

int32_t MemoryBinding::SetReadOnly(const char* name, bool readOnly) {
    if (Faulted("SetReadOnly", name)) return failWith_;
    (void)readOnly;
    return files_.count(Normalized(name)) != 0 ? kNoError : MissingError(Normalized(name));
}

// A path that is not a file is described as a folder, so callers must first know that it exists.
RawEntry MemoryBinding::EntryFor(const std::string& path, const std::string& name) const {
    RawEntry entry;
    entry.Name = name.c_str();
    auto file = files_.find(path);
    if (file == files_.end()) {
        entry.Attributes = kAttrDirectory;
    } else {
        entry.Size = file->second.content.size();
        entry.PackedTime = file->second.packedTime;
        entry.Attributes = kAttrArchive;
    }
    if (name[0] == '.') entry.Attributes |= kAttrHidden;
    return entry;
}

// A pattern without wildcards looks its one name up; with them, the folder is listed in
// name order. A name too long for a text is never listed, as no system has one.
int32_t MemoryBinding::FindFirst(const char* pattern, SearchHandle& search, RawEntry& entry) {
    std::string whole = pattern;
    size_t slash = whole.rfind('/');
    std::string namePattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
    std::string folder = Normalized(slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash));
    // Kept even when the lookup fails, since RunProgram records the latest lookup.
    lastLookup_ = whole;
    if (!IsFolder(folder)) return kPathNotFound;
    if (!HasWildcard(namePattern) && !namePattern.empty()) {
        std::string path = Normalized(whole);
        if (files_.count(path) == 0 && !IsFolder(path)) return kNoMoreEntries;
        // A single name opens no search, so the handle is left as it came.
        entry = EntryFor(path, NameOf(path));
        return kNoError;
    }
    Search listing;
    auto add = [&](const std::string& path) {
        std::string name = NameOf(path);
        // Only direct children are listed. The root is its own parent here and would otherwise
        // appear inside itself.
        if (ParentOf(path) == folder && path != "/" && name.size() <= kTextCapacity &&
            WildcardMatches(namePattern.c_str(), name.c_str())) {
            listing.entries.push_back(EntryFor(path, name));
            listed_.insert(name);
        }
    };
    // Files come first and folders after them. The entries are a snapshot, so later erasing or
    // creating does not disturb a search under way.
    for (const auto& file : files_) add(file.first);
    for (const std::string& sub : folders_) add(sub);
    if (listing.entries.empty()) return kNoMoreEntries;
    entry = listing.entries[0];
    listing.next = 1;
    search.value = nextSearch_++;
    search.open = true;
    searches_[search.value] = listing;
    return kNoError;
}

int32_t MemoryBinding::FindNext(SearchHandle& search, RawEntry& entry) {
    auto found = searches_.find(search.value);
    if (!search.open || found == searches_.end() || found->second.next >= found->second.entries.size()) {
        return kNoMoreEntries;
    }
    entry = found->second.entries[found->second.next++];
    return kNoError;
}

void MemoryBinding::FindClose(SearchHandle& search) {
    searches_.erase(search.value);
    search.value = 0;
    search.open = false;
}

// The program must be a file of the node; it does nothing but be counted.
int32_t MemoryBinding::RunProgram(const char* program, const char* tail, ProgramOutcome& outcome) {
    (void)tail;
    // Records the pattern last given to FindFirst, not the program's own name, and does so even if
    // the program is missing.
    hatched_.push_back(lastLookup_);
    outcome = ProgramOutcome();
    return files_.count(Normalized(program)) != 0 ? kNoError : kFileNotFound;
}

bool MemoryBinding::CommandFits(const char* program, const char* tail) {
    return strlen(program) <= kTextCapacity && strlen(tail) <= kTextCapacity;
}

// Arguments count from 1. One outside the range gives an empty text and a long one is cut at
// kTextCapacity; ArgumentLength gives the full length, which shows the cut, and -1 where there is
// no argument.
Text MemoryBinding::ArgumentAt(int n) {
    if (n < 1 || n > static_cast<int>(arguments_.size())) return Text();
    return Text(arguments_[n - 1].substr(0, kTextCapacity).c_str());
}

int32_t MemoryBinding::ArgumentLength(int n) {
    if (n < 1 || n > static_cast<int>(arguments_.size())) return -1;
    return static_cast<int32_t>(arguments_[n - 1].size());
}

void MemoryBinding::TerminateProcess(int exitCode) {
    // Handles and searches go before the throw, so a CloseHandle made while the stack unwinds
    // finds its handle already gone. The files stay for whoever catches RunEnded.
    open_.clear();
    searches_.clear();
    throw RunEnded{exitCode};
}

int32_t MemoryBinding::LockRun(const char* name) {
    // The lock's outcome is set beforehand. When granted, the name appears as an empty file unless
    // something already holds it, and that refusal does not alter the result.
    if (lockResult_ == kNoError) AddFile(name, std::string());
    return lockResult_;
}

bool MemoryBinding::SameFile(const char* a, const char* b) {
    std::string first = Normalized(a);
    // Two equal names that lead to nothing are not the same file.
    return first == Normalized(b) && (files_.count(first) != 0 || IsFolder(first));
}
