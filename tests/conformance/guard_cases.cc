// What keeps the configuration whole: a file's stamp, room taken for a file before it is
// written, the read-only attribute the two-step replace clears and sets, orvane.rej put in
// place taking nothing of an older one, and the run's own files after a child: still the
// files the run made, written out again, or set aside and taken back.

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

// A file of the run's own goes over an older one, read-only as it may be, and takes none of
// its attributes. Where the system replaces in two steps, the shared layer erases first.
void RenameOverTakesNothingOfWhatStoodThere(Check& check) {
    SystemBinding& binding = check.binding;
    if (!binding.Facts().ReplacesInOneStep) {
        check.NotHere("the shared layer erases the old file and renames");
        return;
    }
    if (!MakeFile(check, "OLDER.REJ", "older") || !MakeFile(check, "NEWER.TMP", "newer")) return;
    check.Equal(binding.SetReadOnly("OLDER.REJ", true), 0, "making the older file read-only");
    check.Equal(binding.RenameOver("NEWER.TMP", "OLDER.REJ"), 0, "the rename over it");
    bool readOnly = true;
    check.Equal(binding.ReadOnlyOf("OLDER.REJ", readOnly), 0, "the attribute afterwards");
    check.That(!readOnly, "the new file took the old one's read-only attribute");
    check.That(HasContent(check, "OLDER.REJ", "newer"), "the name holds another file than the new one");
    check.That(!Exists(binding, "NEWER.TMP"), "the new file kept its old name too");
    binding.SetReadOnly("OLDER.REJ", false);
    binding.EraseName("OLDER.REJ");
}

// The file the run made is the file under its name, until another program erases it or
// puts another there; where the system lets a program do so while the run holds the file,
// what the run wrote is written out again under the name from its handle.
void StillNamedTellsTheRunsFileFromAnother(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "MODEL.CFG", "m")) return;
    FileHandle handle = 0;
    check.Equal(binding.CreateOwnFile("OWN.TMP", "MODEL.CFG", handle), 0, "the run's own file made");
    uint32_t written = 0;
    check.Equal(binding.WriteBytes(handle, "written", 7, written), 0, "a write");
    check.That(binding.StillNamed(handle, "OWN.TMP"), "the file just made is not the file under its name");
    if (binding.Facts().SetsFilesAsideForChildren) {
        binding.CloseHandle(handle);
        binding.EraseName("OWN.TMP");
        binding.EraseName("MODEL.CFG");
        check.NotHere("files are set aside around a child, and checked as they are opened again");
        return;
    }
    bool erased = binding.EraseName("OWN.TMP") == kNoError;
    if (erased) {
        check.That(!binding.StillNamed(handle, "OWN.TMP"), "an erased file is still under its name");
        check.That(MakeFile(check, "OWN.TMP", "another"), "another file under the name");
        check.That(!binding.StillNamed(handle, "OWN.TMP"), "another file under its name is taken for it");
        check.Equal(binding.WriteOutAgain(handle, "OWN.TMP", 7), 0, "the file written out again");
        check.That(binding.StillNamed(handle, "OWN.TMP"), "the file written out again is not under its name");
        check.Equal(binding.WriteBytes(handle, "!", 1, written), 0, "a write after it");
    } else {
        check.That(binding.StillNamed(handle, "OWN.TMP"), "a refused erase took the file away");
    }
    check.Equal(binding.CloseHandle(handle), 0, "close");
    if (erased) check.That(HasContent(check, "OWN.TMP", "written!"), "the file written out again lost bytes");
    binding.EraseName("OWN.TMP");
    binding.EraseName("MODEL.CFG");
    if (!erased) check.NotHere("a file the run holds open cannot be erased");
}

// Set aside around a child and taken back, a file goes on where it stood, reading or
// writing, room and all; one written anew in its place meanwhile (another length), where
// the length is asked for, is not taken back, and where files are closed around a child
// (DOS), neither is one erased meanwhile.
void SetAsideFilesGoOnWhereTheyStood(Check& check) {
    SystemBinding& binding = check.binding;
    SystemBinding::AsideFile aside = {};
    FileHandle writer = 0;
    check.Equal(binding.OpenFile("ASIDE.TMP", OpenMode::CreateEmpty, writer), 0, "create");
    uint32_t written = 0;
    binding.WriteBytes(writer, "abc", 3, written);
    check.Equal(binding.ReserveRoom(writer, 1000), 0, "room");
    check.Equal(binding.SetAside(writer, aside), 0, "the writer set aside");
    check.That(aside.Length >= 1000, "the room is not in the length noted");
    check.Equal(binding.TakeBack(writer, "ASIDE.TMP", true, true, aside), 0, "the writer taken back");
    binding.WriteBytes(writer, "def", 3, written);
    binding.TruncateAtPosition(writer);
    binding.CloseHandle(writer);
    check.That(HasContent(check, "ASIDE.TMP", "abcdef"), "the writer did not go on where it stood");

    FileHandle reader = 0;
    check.Equal(binding.OpenFile("ASIDE.TMP", OpenMode::Read, reader), 0, "open to read");
    char back[8];
    uint32_t got = 0;
    binding.ReadBytes(reader, back, 2, got);
    check.Equal(binding.SetAside(reader, aside), 0, "the reader set aside");
    check.Equal(binding.TakeBack(reader, "ASIDE.TMP", false, false, aside), 0, "the reader taken back");
    binding.ReadBytes(reader, back, sizeof back, got);
    check.That(got == 4 && back[0] == 'c' && back[3] == 'f', "the reader did not go on where it stood");
    binding.CloseHandle(reader);

    check.Equal(binding.OpenFile("ASIDE.TMP", OpenMode::Append, writer), 0, "open again to write");
    check.Equal(binding.SetAside(writer, aside), 0, "set aside again");
    check.That(MakeFile(check, "ASIDE.TMP", "another length"), "the file written anew in its place");
    check.That(binding.TakeBack(writer, "ASIDE.TMP", true, true, aside) != kNoError, "another length taken back");
    if (binding.Facts().SetsFilesAsideForChildren) {
        check.Equal(binding.OpenFile("ASIDE.TMP", OpenMode::Read, reader), 0, "open to read once more");
        check.Equal(binding.SetAside(reader, aside), 0, "the reader set aside again");
        binding.EraseName("ASIDE.TMP");
        check.That(binding.TakeBack(reader, "ASIDE.TMP", false, false, aside) != kNoError, "an erased file taken back");
    }
    binding.EraseName("ASIDE.TMP");
}
