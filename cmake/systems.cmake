# Every system orvane is built for, each in one call of orvane_system below. The list
# gives the ORVANE_SYSTEM choices, the builds the host build drives for the other
# systems (cross_builds.cmake), and each system's tests (system_tests.cmake): its
# scenario table, its conformance suite and, where runs take a lock, many copies at once.
#
#   orvane_system(<name>
#     [HOST]                        this machine's own build, the one that drives the others
#     [TOOL_CHAIN <file>]           of cmake/, for the build in build/<name>
#     [BUILD_TYPE <type>]           CMAKE_BUILD_TYPE of that build (default MinSizeRel)
#     [REQUIRE <command> <args>...] checks its tool chain at configure time, failing with
#                                   the package to install
#     PROGRAM <target or path>      the program, as the host build finds it
#     HATCH <target or path>        the recording hatch program (tests/tools/record_hatch.cc)
#                                   built so that this system's program can start it
#     CONFORMANCE <target or path>  the conformance program (tests/conformance/)
#     [SCENARIO_JOBS <n>]           scenarios run at once (default 4)
#     [SCENARIO_TIMEOUT <seconds>]  for the whole table (default CTest's)
#     [CONCURRENT <args>...]        many copies at once, with these further arguments of
#                                   tests/stress/concurrent_runs.py
#     [FREESTANDING_CHECK]          scripts/check-freestanding.sh reads its build
#     [SETUP <script> <args>...] [CLEANUP <script> <args>...]
#                                   Python scripts run once before and after all its tests
#                                   (an emulator's shared state)
#     [TEST_PROPERTIES <properties>...])           for every test of the system
#
# A path is absolute; a name that is a target of the host build stands for its file.
# The scenario runner must know the system too: a class in tests/scenarios/systems.py.

function(orvane_system name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HOST;FREESTANDING_CHECK"
    "TOOL_CHAIN;BUILD_TYPE;PROGRAM;HATCH;CONFORMANCE;SCENARIO_JOBS;SCENARIO_TIMEOUT"
    "REQUIRE;CONCURRENT;SETUP;CLEANUP;TEST_PROPERTIES")
  foreach(needed PROGRAM HATCH CONFORMANCE)
    if(NOT arg_${needed})
      message(FATAL_ERROR "orvane_system(${name}): ${needed} is missing")
    endif()
  endforeach()
  foreach(key HOST FREESTANDING_CHECK TOOL_CHAIN BUILD_TYPE PROGRAM HATCH CONFORMANCE SCENARIO_JOBS SCENARIO_TIMEOUT
              REQUIRE CONCURRENT SETUP CLEANUP TEST_PROPERTIES)
    set(ORVANE_${name}_${key} "${arg_${key}}" PARENT_SCOPE)
  endforeach()
  set(ORVANE_SYSTEMS ${ORVANE_SYSTEMS} ${name} PARENT_SCOPE)
endfunction()

set(ORVANE_SYSTEMS)

orvane_system(posix HOST
  PROGRAM orvane
  HATCH record_hatch
  CONFORMANCE orvane-conformance-posix
  CONCURRENT --rounds 3)

# Under Wine: one prefix and one wineserver for all of its tests. The hatch program must
# be a Windows program too (Wine cannot wait for a host program it starts).
orvane_system(win32
  TOOL_CHAIN mingw32.cmake
  REQUIRE orvane_require_program i686-w64-mingw32-g++ g++-mingw-w64-i686-win32
  PROGRAM ${PROJECT_BINARY_DIR}/orvane-win32.exe
  HATCH ${PROJECT_BINARY_DIR}/win32-tools/record_hatch.exe
  CONFORMANCE ${PROJECT_BINARY_DIR}/orvane-conformance-win32.exe
  CONCURRENT --rounds 2 --copies 4 --hatch ${PROJECT_BINARY_DIR}/win32-tools/record_hatch.exe
  FREESTANDING_CHECK
  SETUP ${PROJECT_SOURCE_DIR}/tests/scenarios/wine_prefix.py make ${PROJECT_BINARY_DIR}/wine
  CLEANUP ${PROJECT_SOURCE_DIR}/tests/scenarios/wine_prefix.py remove ${PROJECT_BINARY_DIR}/wine
  TEST_PROPERTIES ENVIRONMENT
    "ORVANE_WINE_PREFIX=${PROJECT_BINARY_DIR}/wine;ORVANE_WIN32_TOOLS=${PROJECT_BINARY_DIR}/win32-tools")

# Under DOSBox, one start per run, as many at once as the machine has cores. DOS runs one
# program at a time: no lock, so no copies at once.
cmake_host_system_information(RESULT ORVANE_CORES QUERY NUMBER_OF_LOGICAL_CORES)
orvane_system(dos
  TOOL_CHAIN dos16.cmake
  REQUIRE orvane_require_m16
  PROGRAM ${PROJECT_BINARY_DIR}/ORVANE.COM
  HATCH ${PROJECT_BINARY_DIR}/dos/tests/HATCH.COM
  CONFORMANCE ${PROJECT_BINARY_DIR}/dos/tests/CONFORM.COM
  SCENARIO_JOBS ${ORVANE_CORES}
  SCENARIO_TIMEOUT 1200
  FREESTANDING_CHECK)

# An OS/2 LX program, run here by the loader of tests/os2/ over its layer of OS/2 calls;
# so is its hatch program. Optimised for speed, not size: at -Os GCC divides 64-bit
# numbers through libgcc's helpers, which an OS/2 program here does not have.
orvane_system(os2
  TOOL_CHAIN os2.cmake
  REQUIRE orvane_require_m32
  BUILD_TYPE Release
  PROGRAM ${PROJECT_BINARY_DIR}/orvane-os2.exe
  HATCH ${PROJECT_BINARY_DIR}/os2-tools/record_hatch.exe
  CONFORMANCE ${PROJECT_BINARY_DIR}/orvane-conformance-os2.exe
  CONCURRENT --rounds 3
  FREESTANDING_CHECK
  TEST_PROPERTIES ENVIRONMENT
    "ORVANE_OS2_TOOLS=${PROJECT_BINARY_DIR}/os2-tools;ORVANE_HOST_HATCH=$<TARGET_FILE:record_hatch>")
