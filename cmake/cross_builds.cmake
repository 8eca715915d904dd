# The host build drives one build per other system, each in build/<system>/ with its own
# tool chain, so that one `cmake --build build` leaves every deliverable. A missing tool
# chain stops the configure with the package that brings it.
include(ExternalProject)

function(orvane_require_program program package)
  find_program(found_${program} ${program})
  if(NOT found_${program})
    message(FATAL_ERROR "${program} is missing: install the Debian package ${package} (scripts/setup.sh does)")
  endif()
endfunction()

function(orvane_require_m16)
  set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/m16-probe.cc)
  file(WRITE ${probe} "int probe() { return 16; }\n")
  execute_process(COMMAND g++ -m16 -march=i386 -ffreestanding -c ${probe} -o ${probe}.o
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  find_program(found_ld ld)
  if(failed OR NOT found_ld)
    message(FATAL_ERROR "g++ -m16 or GNU ld is missing: install the Debian packages g++ and binutils")
  endif()
endfunction()

function(orvane_cross_build system)
  ExternalProject_Add(orvane-${system}-build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${system}
    CMAKE_ARGS -DORVANE_SYSTEM=${system} -DORVANE_OUTPUT_DIR=${PROJECT_BINARY_DIR}
               -DCMAKE_BUILD_TYPE=MinSizeRel ${ARGN}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endfunction()

# Every system of cmake/systems.cmake but this machine's own.
foreach(system ${ORVANE_SYSTEMS})
  if(ORVANE_${system}_HOST)
    continue()
  endif()
  if(ORVANE_${system}_REQUIRE)
    set(require ${ORVANE_${system}_REQUIRE})
    list(POP_FRONT require check)
    cmake_language(CALL ${check} ${require})
  endif()
  if(ORVANE_${system}_TOOL_CHAIN)
    orvane_cross_build(${system} -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${ORVANE_${system}_TOOL_CHAIN})
  else()
    orvane_cross_build(${system})
  endif()
endforeach()
