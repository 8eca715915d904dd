// What keeps the configuration whole: a file's stamp, room taken for a file before it is
// written, and the read-only attribute the two-step replace clears and sets.

#include "conformance.h"
#include "platform/error_codes.h"

namespace {

bool StampOfName(SystemBinding& binding, const char* name, FileStamp& stamp) {
    FileHandle handle = 0;
    if (binding.OpenFile(name, OpenMode::Read, handle) != kNoError) return false;
    bool taken = binding.StampOf(handle, stamp) == kNoError;
    return binding.CloseHandle(handle) == kNoError && taken;
}

}  // namespace

// The same file unchanged gives the same stamp, through the handle and a new open; a
// longer file another; where the system knows a file apart from its name, so does
// another file put in its place.
void StampTellsWhatChanged(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "STAMP.TXT", "same") || !MakeFile(check, "OTHER.TXT", "same")) return;
    FileHandle handle = 0;
    FileStamp opened;
    FileStamp again;
    check.Equal(binding.OpenFile("STAMP.TXT", OpenMode::Read, handle), 0, "open to read");
    check.Equal(binding.StampOf(handle, opened), 0, "the stamp of the open file");
    check.Equal(opened.Size, 4, "the size in the stamp");
    check.That(StampOfName(binding, "STAMP.TXT", again) && SameStamp(opened, again), "a new open of the name");
    check.Equal(binding.CloseHandle(handle), 0, "close");
    check.Equal(binding.SetReadOnly("STAMP.TXT", true), 0, "making the file read-only");
    binding.SetReadOnly("STAMP.TXT", false);
    check.That(StampOfName(binding, "STAMP.TXT", again) && SameStamp(opened, again), "the attribute moves the stamp");
    if (opened.File != 0 && binding.Facts().ReplacesInOneStep) {
        check.Equal(binding.ReplaceName("OTHER.TXT", "STAMP.TXT"), 0, "another file put in its place");
        check.That(StampOfName(binding, "STAMP.TXT", again) && !SameStamp(opened, again),
                   "another file in its place gives the same stamp");
    }
    check.Equal(binding.OpenFile("STAMP.TXT", OpenMode::Append, handle), 0, "open to append");
    uint32_t written = 0;
    binding.AppendBytes(handle, "STAMP.TXT", "more", 4, written);
    binding.CloseHandle(handle);
    check.That(StampOfName(binding, "STAMP.TXT", again) && !SameStamp(opened, again), "a longer file's stamp");
    binding.EraseName("STAMP.TXT");
    binding.EraseName("OTHER.TXT");
}

// The room leaves the pointer where it stood, and the cut there leaves what was written.
void RoomIsTakenAndCut(Check& check) {
    SystemBinding& binding = check.binding;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("ROOM.TXT", OpenMode::CreateEmpty, handle), 0, "create");
    uint32_t written = 0;
    check.Equal(binding.WriteBytes(handle, "abc", 3, written), 0, "a write before the room");
    check.Equal(binding.ReserveRoom(handle, 70000), 0, "room for 70000 bytes");
    int64_t end = 0;
    int64_t back = 0;
    check.Equal(binding.SeekFile(handle, 0, SeekFrom::End, end), 0, "seek to the end");
    check.That(end >= 70000, "the file holds the room");
    check.Equal(binding.SeekFile(handle, 3, SeekFrom::Start, back), 0, "seek back");
    check.Equal(binding.WriteBytes(handle, "def", 3, written), 0, "a write into the room");
    check.Equal(binding.TruncateAtPosition(handle), 0, "the cut");
    check.Equal(binding.CloseHandle(handle), 0, "close");
    check.That(HasContent(check, "ROOM.TXT", "abcdef"), "the file holds more or less than was written");
    binding.EraseName("ROOM.TXT");
}

void ReadOnlyAttributeOfAFile(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "PLAIN.TXT", "x")) return;
    bool readOnly = true;
    check.Equal(binding.ReadOnlyOf("PLAIN.TXT", readOnly), 0, "the attribute of a file");
    check.That(!readOnly, "a new file is read-only");
    check.Equal(binding.SetReadOnly("PLAIN.TXT", true), 0, "setting it");
    check.Equal(binding.SetReadOnly("PLAIN.TXT", false), 0, "clearing it");
    check.Equal(binding.ReadOnlyOf("NOFILE.TXT", readOnly), kFileNotFound, "the attribute of a missing file");
    check.That(HasContent(check, "PLAIN.TXT", "x"), "the attribute changed the file");
    binding.EraseName("PLAIN.TXT");
}
