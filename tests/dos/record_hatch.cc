// The scenarios' hatch program for DOS: it writes down how it was called.
//
// Every call appends one line to the file named by HATCH_RECORD (HATCH.REC in the
// current folder when unset): the command tail exactly as DOS handed it over, then
// CR LF. The scenario runner splits it into words as DOS programs do.
//
// HATCH_DELETE_ARG=n  erase the file named by word n of the tail afterwards, as a hatch
//                     program that moves the file into its outbound would.
// HATCH_EXIT=code     end with that exit code (0 when unset).
// HATCH_APPEND=file   append the line "; changed by another writer" to that file, as an
//                     editor or a hatch program that rewrites the configuration would.
// HATCH_OPEN_FILES=1  also write the line "open:" followed by " n" for every handle from 5
//                     to 19 that IOCTL 4400h finds open when the program starts: what it
//                     inherited beyond the five standard handles.
// HATCH_LOG_LINE=text append " DD.MM.YY HH:MM:SS text" and CR LF to HATCH.LOG in the
//                     current folder and write it on the console, as a hatch program that
//                     logs to the node's log and its console.
// HATCH_ERASE=file    erase that file afterwards, as a hatch program that tidies the node;
// HATCH_WRITE=file    write it anew in its place, one line ("; written by the hatch program");
// HATCH_REPLACE=file  erase it and write another file under its name, as a tool that
//                     rewrites a file. Each appends the line "erase FILE: RC" (write,
//                     replace) to the record file: 0 done, else the DOS error number.
//
// Built on the DOS binding itself, which gives it the tail, the files and the end.

#include "platform/dos/dos_binding.h"
#include "platform/dos/dos_common.h"
#include "platform/text.h"

using namespace dos;  // a test program on the DOS binding itself

namespace {

char setting[80];

int NumberSetting(const char* name) {
    if (EnvironmentValue(name, setting, sizeof setting) != Variable::Found) return 0;
    int number = 0;
    for (int i = 0; setting[i] >= '0' && setting[i] <= '9'; ++i) number = number * 10 + (setting[i] - '0');
    return number;
}

void AppendTwoDigits(Text& text, int number) {
    AppendByte(text, static_cast<char>('0' + number / 10 % 10));
    AppendByte(text, static_cast<char>('0' + number % 10));
}

Text OpenHandlesLine() {
    Text line = "open:";
    for (uint16_t handle = 5; handle <= 19; ++handle) {
        DosRegisters registers;
        registers.ax = 0x4400;
        registers.bx = handle;
        if (CallDos(registers)) continue;  // 6: no such handle
        AppendByte(line, ' ');
        AppendDecimal(line, handle);
    }
    return line;
}

bool AppendLogLine(DosBinding& binding, const char* text) {
    ClockReading now = binding.ReadClock();
    Text line = " ";
    AppendTwoDigits(line, now.Date.Day);
    AppendByte(line, '.');
    AppendTwoDigits(line, now.Date.Month);
    AppendByte(line, '.');
    AppendTwoDigits(line, now.Date.Year);
    AppendByte(line, ' ');
    AppendTwoDigits(line, now.Time.Hour);
    AppendByte(line, ':');
    AppendTwoDigits(line, now.Time.Minute);
    AppendByte(line, ':');
    AppendTwoDigits(line, now.Time.Second);
    AppendByte(line, ' ');
    Append(line, text);
    Append(line, "\r\n");
    FileHandle file = 0;
    if (binding.OpenFile("HATCH.LOG", OpenMode::Append, file) != 0) return false;
    uint32_t written = 0;
    bool done = binding.AppendBytes(file, "HATCH.LOG", line.bytes, line.length, written) == 0;
    WriteToConsole(line.bytes, line.length);
    return binding.CloseHandle(file) == 0 && done;
}

bool Record(DosBinding& binding, const Text& openHandles) {
    const char* name = "HATCH.REC";
    if (EnvironmentValue("HATCH_RECORD", setting, sizeof setting) == Variable::Found) name = setting;
    FileHandle file = 0;
    if (binding.OpenFile(name, OpenMode::Append, file) != 0 &&
        binding.OpenFile(name, OpenMode::CreateEmpty, file) != 0) {
        return false;
    }
    uint8_t tail[128];
    for (int i = 0; i < 128; ++i) tail[i] = FarByte(ProgramSegment(), static_cast<uint16_t>(0x80 + i));
    int length = tail[0] < 127 ? tail[0] : 127;
    uint32_t written = 0;
    bool done = binding.AppendBytes(file, name, tail + 1, length, written) == 0 &&
                binding.AppendBytes(file, name, "\r\n", 2, written) == 0;
    if (!openHandles.IsEmpty()) {
        done = done && binding.AppendBytes(file, name, openHandles.bytes, openHandles.length, written) == 0 &&
               binding.AppendBytes(file, name, "\r\n", 2, written) == 0;
    }
    return binding.CloseHandle(file) == 0 && done;
}

void AppendToNamedFile(DosBinding& binding) {
    if (EnvironmentValue("HATCH_APPEND", setting, sizeof setting) != Variable::Found) return;
    FileHandle file = 0;
    if (binding.OpenFile(setting, OpenMode::Append, file) != 0) return;
    static const char kLine[] = "; changed by another writer\r\n";
    uint32_t written = 0;
    binding.AppendBytes(file, setting, kLine, sizeof kLine - 1, written);
    binding.CloseHandle(file);
}

int32_t WriteAnew(DosBinding& binding, const char* name) {
    FileHandle file = 0;
    int32_t result = binding.OpenFile(name, OpenMode::CreateEmpty, file);
    if (result != 0) return result;
    static const char kText[] = "; written by the hatch program\r\n";
    uint32_t written = 0;
    result = binding.WriteBytes(file, kText, sizeof kText - 1, written);
    int32_t closed = binding.CloseHandle(file);
    return result != 0 ? result : closed;
}

void RecordChange(DosBinding& binding, const char* what, const char* name, int32_t result) {
    static char record[80];
    const char* recordName = "HATCH.REC";
    if (EnvironmentValue("HATCH_RECORD", record, sizeof record) == Variable::Found) recordName = record;
    Text line = what;
    AppendByte(line, ' ');
    Append(line, name);
    Append(line, ": ");
    AppendDecimal(line, result);
    Append(line, "\r\n");
    FileHandle file = 0;
    if (binding.OpenFile(recordName, OpenMode::Append, file) != 0) return;
    uint32_t written = 0;
    binding.AppendBytes(file, recordName, line.bytes, line.length, written);
    binding.CloseHandle(file);
}

void ChangeOwnFiles(DosBinding& binding) {
    if (EnvironmentValue("HATCH_ERASE", setting, sizeof setting) == Variable::Found) {
        RecordChange(binding, "erase", setting, binding.EraseName(setting));
    }
    if (EnvironmentValue("HATCH_WRITE", setting, sizeof setting) == Variable::Found) {
        RecordChange(binding, "write", setting, WriteAnew(binding, setting));
    }
    if (EnvironmentValue("HATCH_REPLACE", setting, sizeof setting) == Variable::Found) {
        int32_t result = binding.EraseName(setting);
        if (result == 0) result = WriteAnew(binding, setting);
        RecordChange(binding, "replace", setting, result);
    }
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
    static DosBinding binding;
    static char logLine[80];
    // Before anything of its own is open.
    Text openHandles = NumberSetting("HATCH_OPEN_FILES") != 0 ? OpenHandlesLine() : Text();
    if (EnvironmentValue("HATCH_LOG_LINE", logLine, sizeof logLine) == Variable::Found &&
        !AppendLogLine(binding, logLine)) {
        WriteToConsole("HATCH: cannot append to HATCH.LOG\r\n", 35);
        binding.TerminateProcess(98);
    }
    if (!Record(binding, openHandles)) {
        WriteToConsole("HATCH: cannot write the record file\r\n", 37);
        binding.TerminateProcess(99);
    }
    int erase = NumberSetting("HATCH_DELETE_ARG");
    if (erase >= 1) {
        char name[kTextCapacity + 1];
        CopyToZ(binding.ArgumentAt(erase), name);
        if (name[0] != 0) binding.EraseName(name);
    }
    AppendToNamedFile(binding);
    ChangeOwnFiles(binding);
    binding.TerminateProcess(NumberSetting("HATCH_EXIT"));
}
