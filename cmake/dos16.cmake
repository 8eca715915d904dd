# DOS real mode with the machine's own g++ -m16 and GNU ld: code for a 386 (the default
# emits SSE and cmov, which DOSBox and a 386 do not run), no runtime of any kind.
# ORVANE_DOS_CXX_OPTIONS, which the project adds to every C++ file (so that a build
# configured before keeps up with them): objects carry both their code and GCC's
# intermediate form (fat LTO objects), so that a program linked without -flto takes the
# code as it is and ORVANE.COM is optimised whole at its link (platform/dos/). The
# inlining limits keep that from moving a callee's texts into a caller's frame and from
# copying small functions into their callers: 4 KiB less code, and a shallower stack.
# Data is aligned as the ABI asks, not to 32 bytes for every array of that size: the
# segment has no room for the gaps, and a 386 reads unaligned data anyway. A function
# takes the arguments that do not fit in registers off the stack itself (-mrtd), once,
# instead of every caller after each call: every C++ file of these programs is built so,
# the helpers GCC calls on its own included (dos_runtime.cc), and the assembly calls
# nothing that takes arguments on the stack.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(ORVANE_DOS_FLAGS "-m16 -march=i386 -Os -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections -mregparm=3 -fomit-frame-pointer -mpreferred-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${ORVANE_DOS_FLAGS} -ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "${ORVANE_DOS_FLAGS} -ffreestanding")
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(ORVANE_DOS_CXX_OPTIONS -flto -ffat-lto-objects -fno-inline-small-functions -malign-data=abi -mrtd
    "SHELL:--param large-stack-frame=32" "SHELL:--param large-stack-frame-growth=5")
