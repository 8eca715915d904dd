/* ORVANE.COM: one 64 KiB segment, loaded at 100h after the program segment prefix.
   Image: start-up code first, then code, constants, constructors and data. Above it,
   not in the file: the zeroed data and the 16,384-byte stack. DOS gets back everything
   above the stack before a child program is started. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 16384;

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
    __program_paragraphs = (__stack_top + 15) / 16;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors) }
}

/* 32-bit addresses near the end of the segment would wrap past it. */
ASSERT(__stack_top <= 0xFFF0, "ORVANE.COM: code, data and the 16,384-byte stack no longer fit the 64 KiB segment")
