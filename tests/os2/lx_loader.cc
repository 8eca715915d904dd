// The loader of the tests: runs an OS/2 LX program on this machine. It lays the program
// out as OS/2 would (lx_image.cc), binds every ordinal of DOSCALLS that the program
// imports to the layer's function of that name, gives the layer the program's command
// line, builds the frame OS/2 enters a program with and jumps to its entry.
//
// Usage: lx-loader [--move-objects] PROGRAM [ARGUMENT...]
//        lx-loader [--move-objects] --exec NAME PARAMETERS PROGRAM
// The first form makes the command line of the arguments, as the layer makes one for a
// program of this machine; the second hands the program the two strings as they are,
// which is how the layer's DosExecPgm starts an LX program. --move-objects places every
// object away from its own address. The exit code is the program's; a program the loader
// refuses, as OS/2 would refuse it, ends with 127 and a line on standard error.

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os2/doscalls.h"
#include "tests/os2/layer_command_line.h"
#include "tests/os2/layer_process.h"
#include "tests/os2/lx_image.h"
#include "tests/os2/tool_doscalls.h"

extern "C" void LxProgramReturned();

// Where the program's entry returns to with its result in EAX: as OS/2's routine does,
// it ends the process with that result. The stack is the program's; the layer's code
// expects 16-byte alignment at a call.
asm(R"(
    .text
    .globl LxProgramReturned
LxProgramReturned:
    andl $-16, %esp
    subl $8, %esp
    pushl %eax
    pushl $1
    call DosExit
    hlt
)");

namespace {

constexpr int kRefused = 127;

struct Call {
    uint32_t ordinal;
    const void* function;
};

// Every DOSCALLS function of the lists, by its ordinal.
const Call kCalls[] = {
#define DOSCALL(ordinal, result, name, parameters) {ordinal, reinterpret_cast<const void*>(&name)},
#include "platform/os2/doscalls_ordinals.h"
#include "tests/os2/tool_ordinals.h"
#undef DOSCALL
};

const void* LayerFunction(uint32_t ordinal) {
    for (const Call& call : kCalls) {
        if (call.ordinal == ordinal) return call.function;
    }
    return nullptr;
}

std::string OwnPath() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

int Usage() {
    fprintf(stderr, "usage: lx-loader [--move-objects] PROGRAM [ARGUMENT...]\n"
                    "       lx-loader [--move-objects] --exec NAME PARAMETERS PROGRAM\n");
    return kRefused;
}

// OS/2's frame at the entry: the return address, the module handle, 0, the environment
// and the command line; every other register 0. The return address is pushed last, so
// ESP is only 4-byte aligned, as OS/2 promises no more.
[[noreturn]] void Enter(const LxProgram& program, const PIB& process) {
    uint32_t* top = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(program.stackTop));
    *--top = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(process.pib_pchcmd));
    *--top = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(process.pib_pchenv));
    *--top = 0;
    *--top = process.pib_hmte;
    *--top = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&LxProgramReturned));
    *--top = program.entry;  // taken by the ret
    asm volatile(
        "movl %0, %%esp\n\t"
        "xorl %%eax, %%eax\n\t"
        "xorl %%ebx, %%ebx\n\t"
        "xorl %%ecx, %%ecx\n\t"
        "xorl %%edx, %%edx\n\t"
        "xorl %%esi, %%esi\n\t"
        "xorl %%edi, %%edi\n\t"
        "xorl %%ebp, %%ebp\n\t"
        "ret"
        :
        : "r"(top)
        : "memory");
    __builtin_unreachable();
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    bool move = at < argc && strcmp(argv[at], "--move-objects") == 0;
    if (move) ++at;
    std::string path;
    std::string commandLine;
    if (at < argc && strcmp(argv[at], "--exec") == 0) {
        if (argc - at != 4) return Usage();
        path = argv[at + 3];
        commandLine = std::string(argv[at + 1]) + '\0' + argv[at + 2] + '\0' + '\0';
    } else {
        if (at >= argc) return Usage();
        path = argv[at];
        commandLine = Os2CommandLine(std::vector<std::string>(argv + at, argv + argc));
    }
    LxProgram program;
    std::string refusal;
    if (!LoadLx(path, "DOSCALLS", LayerFunction, move, program, refusal)) {
        fprintf(stderr, "lx-loader: %s: %s\n", path.c_str(), refusal.c_str());
        return kRefused;
    }
    SetProcessCommandLine(commandLine);
    SetLxLoader(OwnPath());
    PTIB thread = nullptr;
    PPIB process = nullptr;
    DosGetInfoBlocks(&thread, &process);
    fflush(nullptr);
    Enter(program, *process);
}
