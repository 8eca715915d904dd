/*
 * Turns an I/O status into words for a report: listed statuses get fixed wording, others their
 * number, so 32 gives "I/O error 32".
 */
#include "platform/failure_texts.h"

Text FailureText(int32_t status) {
    switch (status) {
        case 2: return "File not found";
        case 3: return "Invalid filename";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        case 100: return "Read beyond end of file";
        case 101: return "Disk full";
        default: break;
    }
    Text text = "I/O error ";
    AppendDecimal(text, status);
    return text;
}
