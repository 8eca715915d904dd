# OS/2: 32-bit i386 code from the machine's own g++ -m32 (Debian: g++-multilib) and GNU
# binutils. The program and its conformance suite are freestanding code linked
# relocatable and written as LX programs (platform/os2/os2_program.cmake); the loader and
# the layer of OS/2 calls that run them here are 32-bit programs of this machine.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_ASM_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
# Beyond the freestanding flags, for the code of the OS/2 programs: a 386's instructions
# (no SSE, no cmov); no stack protector, which reads %gs, which OS/2 does not set up; no
# position-independent code; no unwind tables, which `ld -r` would keep with relocations
# the LX writer does not write; a section for each function and datum, so that the link
# keeps only what is called; and the call graph with each frame, for the frame check.
set(ORVANE_FREESTANDING_TARGET_OPTIONS -march=i386 -mtune=i686 -fno-stack-protector -fno-pic -fno-pie
    -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections -fcallgraph-info=su)
