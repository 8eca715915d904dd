// The entry of an OS/2 program, where OS/2's loader starts it. [ESP] holds the return
// address of a routine that ends the process with EAX, then come the module handle, 0,
// the environment and the command line; the binding takes the last two from the
// process's information block instead. OS/2 promises 4-byte alignment of the stack here,
// while the compiler's code keeps it at 16 bytes: the entry aligns it before main.
    .text
    .globl Os2Entry
Os2Entry:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    call main
    movl %ebp, %esp
    popl %ebp
    ret

    // The stack holds no code.
    .section .note.GNU-stack, "", @progbits
