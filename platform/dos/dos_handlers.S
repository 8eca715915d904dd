// The program's own interrupt handlers, installed over the system's while it runs (see
// dos_interrupts.cc). They come in on whatever stack the interrupt found, so those
// that end the run first take the program's segments and the top of its own stack:
// nothing below is needed any more.

    .code16

// The program's segments and the top of its own stack, for a handler that ends the run;
// AX is lost.
.macro TakeProgramStack
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    cld
.endm

// INT 24h, critical error: "fail" (3), so the DOS call in progress returns an error
// number instead of asking "Abort, Retry, Fail?" of an operator who is not there.
    .section .text.CriticalErrorHandler, "ax"
    .globl CriticalErrorHandler
CriticalErrorHandler:
    movb $3, %al
    iretw

// INT 23h, Ctrl-C (or Ctrl-Break as DOS passes it on), and INT 1Bh, Ctrl-Break as the
// BIOS reports it: the request is noted and the interrupted DOS call goes on; the run
// acts on it between its steps. CS is the program's segment whatever DS holds then.
    .section .text.BreakHandler, "ax"
    .globl BreakHandler
BreakHandler:
    movb $1, %cs:StopRequest
    iretw

// INT 00h, divide error: the report names the instruction that divided.
    .section .text.DivideErrorHandler, "ax"
    .globl DivideErrorHandler
DivideErrorHandler:
    popw %cx                            // IP of the dividing instruction
    popw %dx                            // its CS
    TakeProgramStack
    movzwl %cx, %eax
    movzwl %dx, %edx
    calll StopOnDivideError

    .section .note.GNU-stack, "", @progbits
