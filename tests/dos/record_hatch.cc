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

bool Record(DosBinding& binding) {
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

}  // namespace

extern "C" [[noreturn]] void DosMain() {
    static DosBinding binding;
    if (!Record(binding)) {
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
    binding.TerminateProcess(NumberSetting("HATCH_EXIT"));
}
