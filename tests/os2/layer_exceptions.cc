// The exception calls of the layer, for the signal exceptions only: a SIGINT, SIGQUIT or
// SIGTERM of this machine sent to the process reaches thread 1's chain of handlers as
// XCPT_SIGNAL with XCPT_SIGNAL_INTR (Ctrl+C), XCPT_SIGNAL_BREAK (Ctrl+Break, for which
// this machine's terminal has Ctrl+\) or XCPT_SIGNAL_KILLPROC (DosKillProcess). As on
// OS/2, Ctrl+C and Ctrl+Break go to the handlers only while the process is its session's
// signal focus, and a signal that no handler takes ends the process.
//
// The layer hands each signal over at once: one held by OS/2 until it is acknowledged
// would come later, and the handlers here acknowledge at once.

#include <signal.h>
#include <string.h>
#include <sys/types.h>

#include "platform/os2/doscalls.h"

namespace {

constexpr int kHostSignals[] = {SIGINT, SIGQUIT, SIGTERM};

PEXCEPTIONREGISTRATIONRECORD chain = nullptr;  // the newest link first
ULONG focusTimes = 0;

ULONG SignalNumber(int host) {
    if (host == SIGINT) return XCPT_SIGNAL_INTR;
    return host == SIGQUIT ? XCPT_SIGNAL_BREAK : XCPT_SIGNAL_KILLPROC;
}

void Deliver(int host) {
    ULONG number = SignalNumber(host);
    if (number == XCPT_SIGNAL_KILLPROC || focusTimes > 0) {
        EXCEPTIONREPORTRECORD report = {XCPT_SIGNAL, 0, nullptr, nullptr, 1, {number, 0, 0, 0}};
        for (PEXCEPTIONREGISTRATIONRECORD link = chain; link != nullptr; link = link->prev_structure) {
            if (link->ExceptionHandler(&report, link, nullptr, nullptr) == XCPT_CONTINUE_EXECUTION) return;
        }
    }
    signal(host, SIG_DFL);
    raise(host);
}

// Restarted calls: the thread goes on where the signal found it.
void TakeSignals() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = Deliver;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int host : kHostSignals) sigaddset(&action.sa_mask, host);
    for (int host : kHostSignals) sigaction(host, &action, nullptr);
}

}  // namespace

extern "C" APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
    if (pERegRec == nullptr) return ERROR_INVALID_PARAMETER;
    if (chain == nullptr) TakeSignals();
    pERegRec->prev_structure = chain;
    chain = pERegRec;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
    if (pERegRec == nullptr || pERegRec != chain) return ERROR_INVALID_PARAMETER;  // the newest goes first
    chain = chain->prev_structure;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosAcknowledgeSignalException(ULONG ulSignalNum) {
    bool known = ulSignalNum == XCPT_SIGNAL_INTR || ulSignalNum == XCPT_SIGNAL_BREAK ||
                 ulSignalNum == XCPT_SIGNAL_KILLPROC;
    return known ? NO_ERROR : ERROR_INVALID_SIGNAL_NUMBER;
}

extern "C" APIRET APIENTRY DosSetSignalExceptionFocus(ULONG flag, PULONG pulTimes) {
    if (flag == SIG_SETFOCUS) {
        ++focusTimes;
    } else if (focusTimes == 0) {
        return ERROR_ALREADY_RESET;
    } else {
        --focusTimes;
    }
    if (pulTimes != nullptr) *pulTimes = focusTimes;
    return NO_ERROR;
}

extern "C" APIRET APIENTRY DosSendSignalException(ULONG pid, ULONG exception) {
    if (exception != XCPT_SIGNAL_INTR && exception != XCPT_SIGNAL_BREAK) return ERROR_INVALID_SIGNAL_NUMBER;
    int host = exception == XCPT_SIGNAL_INTR ? SIGINT : SIGQUIT;
    return kill(static_cast<pid_t>(pid), host) == 0 ? NO_ERROR : ERROR_INVALID_PROCID;
}
