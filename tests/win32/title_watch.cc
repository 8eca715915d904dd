// Watches the title of the console window while a program runs in that console.
//
//   title_watch.exe --watch [--hold FILE] PROGRAM [ARGUMENTS...]
//       gives itself a console of its own titled "Orvane title watch", finds the console's
//       window as orvane-win32 does (FindWindowA by the console's title), starts PROGRAM in
//       that console and polls the window's title (GetWindowTextA) until PROGRAM ends.
//       --hold keeps FILE open meanwhile, shared for reading and writing but not for
//       deleting, as an editor or a backup program may: it cannot be replaced then.
//       Lines written to the file named by TITLE_RECORD:
//         before TITLE    the window's title before the start
//         during TITLE    each title seen while PROGRAM ran, once per change
//         after TITLE     the title once PROGRAM has ended
//         exit CODE       PROGRAM's exit code
//   title_watch.exe [anything else]
//       as a hatch program: appends "hatch TITLE", the title of its console's window at
//       that moment, and stays 300 ms, so that the watcher sees that title too.
//
// A console window whose title follows the console's exists under Wine with a display
// (xvfb-run) in a console made by AllocConsole.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

constexpr char kWatchTitle[] = "Orvane title watch";
constexpr int kTitleSize = 1024;

bool Append(const char* kind, const char* text) {
    const char* name = getenv("TITLE_RECORD");
    FILE* record = fopen(name != nullptr ? name : "title.rec", "ab");
    if (record == nullptr) return false;
    fprintf(record, "%s %s\n", kind, text);
    return fclose(record) == 0;
}

HWND ConsoleWindowByTitle() {
    char title[kTitleSize] = {};
    if (GetConsoleTitleA(title, kTitleSize) == 0) return nullptr;
    return FindWindowA(nullptr, title);
}

void WindowTitle(HWND window, char* title) {
    title[0] = 0;
    if (window != nullptr) GetWindowTextA(window, title, kTitleSize);
}

// The window's title is the status title now, so the console's own title no longer
// finds it: the console's window is asked for instead.
int Hatch() {
    char title[kTitleSize];
    WindowTitle(GetConsoleWindow(), title);
    if (!Append("hatch", title)) return 99;
    Sleep(300);
    return 0;
}

int Watch(int argc, char** argv) {
    int first = 2;
    if (argc >= 5 && strcmp(argv[2], "--hold") == 0) {
        HANDLE held = CreateFileA(argv[3], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 93;
        first = 4;
    }
    FreeConsole();
    if (!AllocConsole() || !SetConsoleTitleA(kWatchTitle)) return 90;
    HWND window = ConsoleWindowByTitle();
    if (window == nullptr) {
        Append("error", "no window has the console's title");
        return 91;
    }
    static char commandLine[32768];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[first]);
    for (int i = first + 1; i < argc; ++i) {
        strncat(commandLine, " ", sizeof commandLine - strlen(commandLine) - 1);
        strncat(commandLine, argv[i], sizeof commandLine - strlen(commandLine) - 1);
    }
    char last[kTitleSize];
    WindowTitle(window, last);
    Append("before", last);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(argv[first], commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        Append("error", "the program could not be started");
        return 92;
    }
    for (;;) {
        DWORD waited = WaitForSingleObject(child.hProcess, 1);
        char now[kTitleSize];
        WindowTitle(window, now);
        if (waited == WAIT_OBJECT_0) break;
        if (strcmp(now, last) != 0) {
            Append("during", now);
            strcpy(last, now);
        }
    }
    char after[kTitleSize];
    WindowTitle(window, after);
    Append("after", after);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    char number[16];
    snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(code));
    Append("exit", number);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], "--watch") == 0) return Watch(argc, argv);
    return Hatch();
}
