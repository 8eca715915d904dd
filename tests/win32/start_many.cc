// Starts a program N times, one after the other, each with the tail "x BENCH", as
// orvane-win32 starts its hatch program: the benchmark's floor for starting programs
// under Wine.
//
//   start_many.exe PROGRAM N

#include <stdio.h>
#include <stdlib.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int count = atoi(argv[2]);
    char commandLine[1024];
    for (int i = 0; i < count; ++i) {
        snprintf(commandLine, sizeof commandLine, "\"%s\" x BENCH", argv[1]);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION child = {};
        if (!CreateProcessA(argv[1], commandLine, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                            &startup, &child)) {
            return 1;
        }
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    return 0;
}
