// What the cases share: the record of a case's first failure and the scratch files.

#include "conformance.h"

// Keeps the first failure of a case as a text and gives the cases their scratch-file helpers,
// which work through the binding under test. A later failure does not overwrite the first, so a
// case can run on after one and still report what went wrong first.
Check::Check(SystemBinding& system, char separator, const Text& self)
    : binding(system), separator_(separator), self_(self) {}

// An empty failure_ means that the case still passes, so `what` must not be empty.
void Check::That(bool condition, const char* what) {
    if (!condition && failure_.IsEmpty()) failure_ = what;
}

void Check::Equal(int64_t got, int64_t expected, const char* what) {
    if (got == expected || !failure_.IsEmpty()) return;
    failure_ = what;
    Append(failure_, ": ");
    AppendDecimal(failure_, got);
    Append(failure_, ", expected ");
    AppendDecimal(failure_, expected);
}

void Check::NotHere(const char* why) { note_ = why; }

// All calls share path_: the pointer's text holds only until the next call, so copy it to keep it.
const char* Check::InFolder(const char* folder, const char* name) {
    Text path = folder;
    AppendByte(path, separator_);
    Append(path, name);
    CopyToZ(path, path_);
    return path_;
}

bool MakeFile(Check& check, const char* name, const char* content) {
    FileHandle handle = 0;
    int32_t result = check.binding.OpenFile(name, OpenMode::CreateEmpty, handle);
    check.Equal(result, 0, "a scratch file cannot be made");
    if (result != 0) return false;
    Text bytes = content;
    uint32_t written = 0;
    check.Equal(check.binding.WriteBytes(handle, bytes.bytes, bytes.length, written), 0, "a scratch file's write");
    check.Equal(check.binding.CloseHandle(handle), 0, "a scratch file's close");
    // False after any failure of the case, even one recorded before this call.
    return !check.Failed();
}

bool HasContent(Check& check, const char* name, const char* content) {
    FileHandle handle = 0;
    if (check.binding.OpenFile(name, OpenMode::Read, handle) != 0) return false;
    Text read;
    uint32_t got = 0;
    check.binding.ReadBytes(handle, read.bytes, kTextCapacity, got);
    read.length = static_cast<uint8_t>(got);
    check.binding.CloseHandle(handle);
    return Equals(read, content);
}

bool Exists(SystemBinding& binding, const char* name) {
    SearchHandle search;
    RawEntry entry;
    bool found = binding.FindFirst(name, search, entry) == 0;
    // Closing goes by the search's own open flag, not by the result of FindFirst.
    if (search.open) binding.FindClose(search);
    return found;
}
