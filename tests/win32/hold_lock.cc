// Holds a file as a run of orvane-win32 holds its lock: open, shared with no one, until
// told to let go.
//
//   hold_lock.exe NAME
//       opens NAME (made when missing) with share mode 0, writes "held" and a line end
//       to standard output, and keeps it until standard input ends; exit code 1 when the
//       file could not be opened.

#include <stdio.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HANDLE lock = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (lock == INVALID_HANDLE_VALUE) return 1;
    printf("held\n");
    fflush(stdout);
    char rest[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), rest, sizeof rest, &got, nullptr) && got > 0) {
    }
    CloseHandle(lock);
    return 0;
}
