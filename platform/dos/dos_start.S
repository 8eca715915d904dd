// Start-up of ORVANE.COM. DOS loads a .COM image at offset 100h of one segment, with
// CS = DS = ES = SS = the program segment prefix; the C++ code keeps it that way.
//
// The compiler's -m16 code uses 32-bit registers and addresses, so the upper half of
// ESP must be zero; it calls and returns with 32-bit return addresses (calll/retl), and
// -mregparm=3 passes the first arguments in EAX, EDX and ECX.

    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // The code is 386 code: on an 8086 the flag bits 12-15 cannot be cleared, on a 286 in
    // real mode they cannot be set. Nothing before this uses a 32-bit register.
    pushfw
    popw %bx
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 0f
    movw %bx, %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    pushw %bx
    popfw
    testw $0x7000, %ax
    jnz 6f
0:
    movw $no_386, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c01, %ax
    int $0x21
6:
    // Without room for the whole image and its stack the program cannot run at all.
    movw 0x02, %ax                      // PSP: first segment beyond our memory
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__program_paragraphs, %ax
    jae 1f
    movw $no_memory, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4c08, %ax                   // 8: not enough memory
    int $0x21
1:
    cli
    movl $__stack_top, %esp
    sti
    // DOSBox hands over zeroed memory; DOS does not.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    // Everything above the stack stays free for the hatch program.
    movw $__program_paragraphs, %bx
    movb $0x4a, %ah
    int $0x21
    movw $__init_array_start, %si
2:
    cmpw $__init_array_end, %si
    jae 3f
    pushw %si
    calll *(%si)
    popw %si
    addw $4, %si
    jmp 2b
3:
    calll DosMain
    movb $0x4c, %ah
    int $0x21

no_memory:
    .ascii "Not enough memory.\r\n$"
no_386:
    .ascii "This program needs an 80386 or later.\r\n$"

// int32_t DosExec(const char* program, const void* parameterBlock)
// EXEC (4B00h) of the program; 0 when it ran, else the DOS error number. DOS 2 keeps
// none of the caller's registers, SS:SP included, so they are kept here in the code
// segment, which is the one thing that comes back intact.
    .section .text.DosExec, "ax"
    .globl DosExec
DosExec:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushw %ds
    pushw %es
    movw %sp, %cs:exec_sp
    movw %ss, %cs:exec_ss
    movw %dx, %bx                       // ES:BX: parameter block
    movw %ax, %dx                       // DS:DX: program name
    movw $0x4b00, %ax
    int $0x21
    cli
    movw %cs:exec_ss, %ss
    movzwl %cs:exec_sp, %esp
    sti
    popw %es
    popw %ds
    cld
    jc 4f
    xorl %eax, %eax
    jmp 5f
4:
    movzwl %ax, %eax
5:
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    retl

exec_sp:
    .word 0
exec_ss:
    .word 0

    .section .note.GNU-stack, "", @progbits
