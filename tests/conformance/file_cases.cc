// Files: the shared error numbers, counts of reads and writes, appending, devices,
// rename, erase, replace, the same-file test and the target of a link.

#include "conformance.h"
#include "platform/error_codes.h"

// Holds a binding to its duties for files by making small scratch files, acting on them through
// check.binding and comparing results, counts and contents. Each case takes its binding from the
// Check and leaves its first failure there; most checks don't stop a case, but a failed MakeFile
// does. The cases run in one folder and erase their files at the end, so that a later case finds
// the names free. They count on SUBDIR being there and on NOFILE.TXT and NODIR never being made.
void OpenFailuresUseSharedNumbers(Check& check) {
    SystemBinding& binding = check.binding;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("NOFILE.TXT", OpenMode::Read, handle), kFileNotFound, "a missing file to read");
    // Opening to append must not create the file, or the missing name would go unnoticed here and
    // exist for later cases.
    check.Equal(binding.OpenFile("NOFILE.TXT", OpenMode::Append, handle), kFileNotFound, "a missing file to append");
    // The folder itself is missing here, which has its own number, apart from that of a missing
    // file in a folder that exists.
    check.Equal(binding.OpenFile(check.InFolder("NODIR", "X.TXT"), OpenMode::Read, handle), kPathNotFound,
                "a missing directory to read");
    check.Equal(binding.OpenFile(check.InFolder("NODIR", "X.TXT"), OpenMode::CreateEmpty, handle), kPathNotFound,
                "a missing directory to create in");
}

void DirectoryOpenedAsFileIsAccessDenied(Check& check) {
    SystemBinding& binding = check.binding;
    // Without SUBDIR the opens below would fail for another reason, or CreateEmpty would make a
    // file of that name.
    check.That(Exists(binding, "SUBDIR"), "the scratch folder holds no SUBDIR");
    const OpenMode modes[] = {OpenMode::Read, OpenMode::Append, OpenMode::CreateEmpty};
    for (OpenMode mode : modes) {
        FileHandle handle = 0;
        int32_t result = binding.OpenFile("SUBDIR", mode, handle);
        // An open that succeeds against the rule still gave a handle; it is closed so that it does
        // not stay open for the cases that follow.
        if (result == kNoError) binding.CloseHandle(handle);
        check.Equal(result, kAccessDenied, "the directory SUBDIR opened as a file");
    }
    // CreateEmpty is the mode that could have put an empty file in the folder's place.
    check.That(Exists(binding, "SUBDIR"), "opening SUBDIR as a file took it away");
}

// Writes 300 bytes in one call and reads them back through a buffer of 128, so the file takes
// several reads, for example 128, 128 and 44, and then one that gives 0.
void WritesAndReadsGiveTheirCounts(Check& check) {
    SystemBinding& binding = check.binding;
    char block[300];
    // The pattern repeats every 26 bytes and 128 is no multiple of 26, so a block read twice
    // shows: byte 128 is 'Y' (128 % 26 = 24), while byte 0 is 'A'.
    for (int i = 0; i < 300; ++i) block[i] = static_cast<char>('A' + i % 26);
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("COUNTS.TXT", OpenMode::CreateEmpty, handle), 0, "create");
    uint32_t written = 0;
    check.Equal(binding.WriteBytes(handle, block, sizeof block, written), 0, "a write of 300 bytes");
    check.Equal(written, 300, "bytes written");
    check.Equal(binding.CloseHandle(handle), 0, "close after writing");

    check.Equal(binding.OpenFile("COUNTS.TXT", OpenMode::Read, handle), 0, "open to read");
    char back[128];
    uint32_t total = 0;
    bool same = true;
    // Short reads are allowed, as only the total counts. The limit of ten ends the loop even when
    // a binding never reports the end of the file.
    for (int reads = 0; reads < 10; ++reads) {
        uint32_t got = 0;
        check.Equal(binding.ReadBytes(handle, back, sizeof back, got), 0, "a read");
        if (got == 0) break;
        // The second bound keeps the comparison inside block if more than 300 bytes come back; the
        // total then fails the check below.
        for (uint32_t i = 0; i < got && total + i < sizeof block; ++i) same = same && back[i] == block[total + i];
        total += got;
    }
    check.Equal(total, 300, "bytes read back");
    check.That(same, "the bytes read back differ from those written");
    // Starts at 1 so that the 0 expected at the end must come from the binding and not from the
    // initial value.
    uint32_t got = 1;
    check.Equal(binding.ReadBytes(handle, back, sizeof back, got), 0, "a read at the end");
    check.Equal(got, 0, "bytes read at the end");
    check.Equal(binding.CloseHandle(handle), 0, "close after reading");
    binding.EraseName("COUNTS.TXT");
}

// A file still open for writing, opened again to be read, reads as far as it was
// written: the run compares its work file with the configuration so.
void FileBeingWrittenReadsAsWritten(Check& check) {
    SystemBinding& binding = check.binding;
    FileHandle writer = 0;
    check.Equal(binding.OpenFile("WRITING.TXT", OpenMode::CreateEmpty, writer), 0, "create");
    uint32_t written = 0;
    check.Equal(binding.WriteBytes(writer, "written", 7, written), 0, "a write");
    FileHandle reader = 0;
    // The writer stays open until the read is done: closing it first could flush the bytes and
    // hide that a second handle does not see them yet.
    check.Equal(binding.OpenFile("WRITING.TXT", OpenMode::Read, reader), 0, "the second open, to read");
    // Larger than the seven bytes written, so that surplus bytes would show in the count.
    char back[16];
    uint32_t got = 0;
    check.Equal(binding.ReadBytes(reader, back, sizeof back, got), 0, "a read");
    check.Equal(got, 7, "bytes read through the second handle");
    binding.CloseHandle(reader);
    binding.CloseHandle(writer);
    binding.EraseName("WRITING.TXT");
}

// A write that stops part way gives 0 with `written` short; a disk that fills cannot be
// arranged here, so the case holds the other end of the rule: a write the system refuses
// entirely is an error with nothing written.
void RefusedWriteWritesNothing(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "READONLY.TXT", "kept")) return;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("READONLY.TXT", OpenMode::Read, handle), 0, "open to read");
    // Starts at 99 so that a binding that refuses the write but leaves the count untouched fails
    // the next check.
    uint32_t written = 99;
    check.That(binding.WriteBytes(handle, "more", 4, written) != kNoError, "a write to a file open for reading passed");
    check.Equal(written, 0, "bytes written to a file open for reading");
    binding.CloseHandle(handle);
    check.That(HasContent(check, "READONLY.TXT", "kept"), "the refused write changed the file");
    binding.EraseName("READONLY.TXT");
}

// Follows one handle through a cut: the end of ten bytes is position 10, a seek goes to 4, the cut
// there leaves "0123", and the end is then 4.
void SeekAndTruncate(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "SEEK.TXT", "0123456789")) return;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("SEEK.TXT", OpenMode::Append, handle), 0, "open to append");
    int64_t position = -1;
    check.Equal(binding.SeekFile(handle, 0, SeekFrom::End, position), 0, "seek to the end");
    check.Equal(position, 10, "position at the end");
    check.Equal(binding.SeekFile(handle, 4, SeekFrom::Start, position), 0, "seek from the start");
    check.Equal(position, 4, "position after the seek");
    // The cut is made at the handle's current position, so the seek to 4 must come directly before
    // it; at the end it would remove nothing.
    check.Equal(binding.TruncateAtPosition(handle), 0, "truncate");
    // The size is asked for through a new seek to the end, as the position alone would be 4 even
    // if nothing had been cut.
    check.Equal(binding.SeekFile(handle, 0, SeekFrom::End, position), 0, "seek to the new end");
    check.Equal(position, 4, "size after the cut");
    check.Equal(binding.CloseHandle(handle), 0, "close");
    check.That(HasContent(check, "SEEK.TXT", "0123"), "the file after the cut");
    binding.EraseName("SEEK.TXT");
}

// Every append write lands at the file's end as it is then, not where the handle opened
// (at the start), and after what another writer put there meanwhile (a hatch program
// writing to the log).
void AppendWritesLandAtTheEnd(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "APPEND.TXT", "old")) return;
    FileHandle first = 0;
    FileHandle second = 0;
    check.Equal(binding.OpenFile("APPEND.TXT", OpenMode::Append, first), 0, "the first open to append");
    check.Equal(binding.OpenFile("APPEND.TXT", OpenMode::Append, second), 0, "the second open to append");
    uint32_t written = 0;
    check.Equal(binding.AppendBytes(second, "APPEND.TXT", "two", 3, written), 0, "an append through the second");
    check.Equal(written, 3, "bytes appended through the second");
    // The first handle was opened before "two" was added. Written at the file's start, "one" would
    // give "onetwo"; written at the old end, byte 3, it would give "oldone". Only the end as it is
    // now gives "oldtwoone".
    check.Equal(binding.AppendBytes(first, "APPEND.TXT", "one", 3, written), 0, "an append through the first");
    binding.CloseHandle(second);
    binding.CloseHandle(first);
    check.That(HasContent(check, "APPEND.TXT", "oldtwoone"), "a write landed elsewhere than at the end");
    binding.EraseName("APPEND.TXT");
}

void SyncOfFileAndConsoleSucceeds(Check& check) {
    SystemBinding& binding = check.binding;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("SYNC.TXT", OpenMode::CreateEmpty, handle), 0, "create");
    uint32_t written = 0;
    // Gives the sync something to bring to the disk; the write's own result is the concern of
    // other cases.
    binding.WriteBytes(handle, "synced", 6, written);
    check.Equal(binding.SyncToDisk(handle), 0, "sync of a disk file");
    check.Equal(binding.CloseHandle(handle), 0, "close");
    // The console has nothing to bring to a disk, yet a sync of it must count as success and not
    // as an error.
    check.Equal(binding.SyncToDisk(binding.ConsoleHandle()), 0, "sync of the console");
    binding.EraseName("SYNC.TXT");
}

// The console is a device too, unless its output is sent to a file, as a harness may do.
void DiskFileIsNoDevice(Check& check) {
    SystemBinding& binding = check.binding;
    FileHandle handle = 0;
    check.Equal(binding.OpenFile("DISK.TXT", OpenMode::CreateEmpty, handle), 0, "create");
    check.That(!binding.IsDevice(handle), "a disk file is a device");
    binding.CloseHandle(handle);
    binding.EraseName("DISK.TXT");
}

// A rename must refuse a name that is taken, even on a system whose own rename would replace the
// file. The two files differ in content, so that the checks can tell which one stands under each
// name.
void RenameOntoExistingNameIsAccessDenied(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "FIRST.TXT", "first") || !MakeFile(check, "SECOND.TXT", "second")) return;
    check.Equal(binding.RenameFile("FIRST.TXT", "SECOND.TXT"), kAccessDenied, "rename onto an existing name");
    check.That(HasContent(check, "FIRST.TXT", "first"), "the renamed file changed");
    check.That(HasContent(check, "SECOND.TXT", "second"), "the existing file changed");
    // The refused rename must have left FIRST.TXT in place, as this one moves the same file to a
    // name nobody has.
    check.Equal(binding.RenameFile("FIRST.TXT", "THIRD.TXT"), 0, "rename to a free name");
    check.That(!Exists(binding, "FIRST.TXT"), "the old name still exists");
    check.That(HasContent(check, "THIRD.TXT", "first"), "the new name holds another file");
    check.Equal(binding.RenameFile("NOFILE.TXT", "FOURTH.TXT"), kFileNotFound, "rename of a missing file");
    binding.EraseName("SECOND.TXT");
    binding.EraseName("THIRD.TXT");
}

// Erase tells three refusals apart: a missing file, a missing folder and a name that is a
// directory. Only after these does it erase a real file, closed by MakeFile.
void EraseFailuresUseSharedNumbers(Check& check) {
    SystemBinding& binding = check.binding;
    check.Equal(binding.EraseName("NOFILE.TXT"), kFileNotFound, "erase of a missing file");
    check.Equal(binding.EraseName(check.InFolder("NODIR", "X.TXT")), kPathNotFound, "erase in a missing directory");
    check.Equal(binding.EraseName("SUBDIR"), kAccessDenied, "erase of a directory");
    // The error number alone does not prove that the empty folder was left standing.
    check.That(Exists(binding, "SUBDIR"), "the erase took SUBDIR away");
    if (!MakeFile(check, "ERASED.TXT", "x")) return;
    check.Equal(binding.EraseName("ERASED.TXT"), 0, "erase of a closed file");
    check.That(!Exists(binding, "ERASED.TXT"), "the erased file still exists");
}

// Binds only a system that replaces in one step; for others the case passes with a note.
void ReplaceInOneStep(Check& check) {
    SystemBinding& binding = check.binding;
    if (!binding.Facts().ReplacesInOneStep) {
        check.NotHere("the system's rename cannot replace: the shared layer erases and renames");
        return;
    }
    if (!MakeFile(check, "OLD.TXT", "old") || !MakeFile(check, "NEW.TXT", "new")) return;
    // The new file comes first and the name it takes over second. Afterwards OLD.TXT holds "new"
    // and NEW.TXT is gone.
    check.Equal(binding.ReplaceName("NEW.TXT", "OLD.TXT"), 0, "replace of an existing file");
    check.That(HasContent(check, "OLD.TXT", "new"), "the target does not hold the new file");
    check.That(!Exists(binding, "NEW.TXT"), "the new file's own name still exists");
    // OLD.TXT holds "new" since the step above, which is why FRESH.TXT is expected to hold "new"
    // and not "old". The move leaves FRESH.TXT as the one file to erase.
    check.Equal(binding.ReplaceName("OLD.TXT", "FRESH.TXT"), 0, "replace onto a free name");
    check.That(HasContent(check, "FRESH.TXT", "new"), "the free name does not hold the file");
    binding.EraseName("FRESH.TXT");
}

void SameFileFollowsNamesToFiles(Check& check) {
    SystemBinding& binding = check.binding;
    // Both files hold "a", so a binding that compared contents instead of files would fail below.
    if (!MakeFile(check, "SAME.TXT", "a") || !MakeFile(check, "OTHER.TXT", "a")) return;
    check.That(binding.SameFile("SAME.TXT", "SAME.TXT"), "a name and itself");
    // Builds SUBDIR, "..", SAME.TXT joined by the separator, on POSIX "SUBDIR/../SAME.TXT":
    // another spelling of the same file, which a comparison of the names as text would miss. The
    // Text is a copy that can grow, which InFolder's result is not.
    Text around = check.InFolder("SUBDIR", "..");
    AppendByte(around, check.Separator());
    Append(around, "SAME.TXT");
    check.That(binding.SameFile("SAME.TXT", ZeroTerminated(around).bytes), "a name and a path through SUBDIR");
    check.That(!binding.SameFile("SAME.TXT", "OTHER.TXT"), "two files with the same content");
    check.That(!binding.SameFile("SAME.TXT", "NOFILE.TXT"), "a file and a missing name");
    // SameFile needs files that exist, so a missing name does not even match itself. SameFullName
    // answers true for the same pair.
    check.That(!binding.SameFile("NOFILE.TXT", "NOFILE.TXT"), "a missing name and itself");
    binding.EraseName("SAME.TXT");
    binding.EraseName("OTHER.TXT");
}

// A name that no file has yet: the run must know it for its own before it makes it.
void FullNamesOfNamesNoFileHas(Check& check) {
    SystemBinding& binding = check.binding;
    Text around = check.InFolder("SUBDIR", "..");
    AppendByte(around, check.Separator());
    Append(around, "NOFILE.TXT");
    check.That(binding.SameFullName("NOFILE.TXT", "NOFILE.TXT"), "a missing name and itself");
    // The name must be worked out without opening anything: "SUBDIR/../NOFILE.TXT" has to come
    // down to NOFILE.TXT in the current folder though no such file exists.
    check.That(binding.SameFullName("NOFILE.TXT", ZeroTerminated(around).bytes), "a missing name and a path through SUBDIR");
    check.That(!binding.SameFullName("NOFILE.TXT", "OTHER.TXT"), "two missing names");
    // The last part of the name is equal here and the folder differs, so comparing last parts
    // alone would fail.
    check.That(!binding.SameFullName("NOFILE.TXT", check.InFolder("SUBDIR", "NOFILE.TXT")), "one name in two folders");
}

// A name that is no link (and a missing one) leads to itself; the replacement of a link
// goes where the link leads, which only a system with links has to find.
void NameThatIsNoLinkLeadsToItself(Check& check) {
    SystemBinding& binding = check.binding;
    if (!MakeFile(check, "PLAIN.TXT", "x")) return;
    check.That(Equals(binding.LinkTarget("PLAIN.TXT"), "PLAIN.TXT"), "a plain file leads elsewhere");
    // A missing name is no error for LinkTarget: it gives the name back, so a caller can use the
    // result for a file still to be made.
    check.That(Equals(binding.LinkTarget("NOFILE.TXT"), "NOFILE.TXT"), "a missing name leads elsewhere");
    binding.EraseName("PLAIN.TXT");
}
