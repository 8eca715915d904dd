/* ORVANE.COM: one 64 KiB segment, loaded at 100h after the program segment prefix.
   Image: start-up code first, then code, constants, constructors and data. Above it,
   not in the file: the zeroed data (the run's state among it), the stack and the binding's scratch
   area, which takes what the segment has left, up to 8 KiB. DOS gets back everything
   above that before a child program is started. The skip index of a section whose
   names the scratch area cannot hold asks DOS for a block of its own beyond the
   segment, of at most INDEX_PARAGRAPHS_MOST paragraphs (dos_memory.cc). */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* 16 KiB: the logic's deepest call chain may take 9.5 KiB (scripts/check-freestanding.sh),
   the binding and the interrupts the rest. The run's state, which used to lie on the
   stack, lies in the zeroed data (main.cc). */
STACK_SIZE = 16384;
__stack_size = STACK_SIZE;
SCRATCH_MOST = 8192;
/* Below this most sections' names would no longer fit the segment, and every run
   would ask DOS for a block of its own: a change that grows the program past it
   should win room back instead. */
SCRATCH_LEAST = 2048;
SEGMENT_END = 0xFFF0;
__index_paragraphs_most = 0x1000;   /* 64 KiB: 16 bytes a SKIP name, so 4,096 names */   /* 32-bit addresses near the end of the segment would wrap past it */

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        . += STACK_SIZE;
        __stack_top = .;
    }
    __scratch_start = __stack_top;
    __scratch_end = MAX(__stack_top, MIN(SEGMENT_END, __stack_top + SCRATCH_MOST));
    __program_paragraphs = (__scratch_end + 15) / 16;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors) }
}

ASSERT(__stack_top <= SEGMENT_END, "code, data and the stack no longer fit the 64 KiB segment")
ASSERT(__scratch_end - __scratch_start >= SCRATCH_LEAST, "the scratch area above the stack is below its 2 KiB floor: win room back in the segment")
ASSERT(__index_paragraphs_most <= 0x1000, "the index memory's block must be reached from its segment alone")
