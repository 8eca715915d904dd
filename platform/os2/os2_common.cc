#include "platform/os2/os2_common.h"

#include "platform/error_codes.h"
#include "platform/text.h"

namespace os2 {

namespace {

// "NAME=" at the start of an environment string: the value's start, else null.
const char* ValueAfter(const char* variable, const char* name) {
    int i = 0;
    for (; name[i] != 0; ++i) {
        if (variable[i] != name[i]) return nullptr;
    }
    return variable[i] == '=' ? variable + i + 1 : nullptr;
}

}  // namespace

int32_t ErrorFrom(APIRET rc) {
    switch (rc) {
        case NO_ERROR: return kNoError;
        // DosOpen asked to open only an existing file says so when the file is missing.
        case ERROR_OPEN_FAILED: return kFileNotFound;
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE: return kPathNotFound;
        case ERROR_SHARING_VIOLATION: return kAccessDenied;
        case ERROR_DISK_FULL: return kWriteFault;
        // A file that is no program keeps OS/2's own number (191), as the log shows it;
        // the logic takes any number as a program that did not start.
        case ERROR_BAD_EXE_FORMAT: return kInvalidFormat;
        default: return static_cast<int32_t>(rc);  // 2, 3, 4, 5, 17 and 18 are the shared numbers already
    }
}

uint32_t PackedTimeOf(FDATE date, FTIME time) {
    uint32_t packedDate = (static_cast<uint32_t>(date.year) << 9) | (date.month << 5) | date.day;
    uint32_t packedTime = (static_cast<uint32_t>(time.hours) << 11) | (time.minutes << 5) | time.twosecs;
    return packedDate << 16 | packedTime;
}

const char* EnvironmentValue(const char* name) {
    PTIB thread = nullptr;
    PPIB process = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != NO_ERROR || process->pib_pchenv == nullptr) return nullptr;
    for (const char* variable = process->pib_pchenv; *variable != 0; variable += Length(variable) + 1) {
        const char* value = ValueAfter(variable, name);
        if (value != nullptr) return value;
    }
    return nullptr;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != 0 && UpperCp866(*a) == UpperCp866(*b); ++a, ++b) {
    }
    return UpperCp866(*a) == UpperCp866(*b);
}

}  // namespace os2
