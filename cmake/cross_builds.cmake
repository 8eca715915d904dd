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

# g++ -m32 compiles and links a program of this machine only with the 32-bit runtime
# that g++-multilib brings: the OS/2 build's loader is one.
function(orvane_require_m32)
  set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/m32-probe.cc)
  file(WRITE ${probe} "#include <string>\nint main() { return std::string(\"32\").size() == 2 ? 0 : 1; }\n")
  execute_process(COMMAND g++ -m32 -static ${probe} -o ${probe}.out
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  find_program(found_ld ld)
  if(failed OR NOT found_ld)
    message(FATAL_ERROR "g++ -m32 cannot build a 32-bit program: install the Debian packages g++-multilib and binutils")
  endif()
endfunction()

function(orvane_cross_build system)
  set(build_type MinSizeRel)
  if(ORVANE_${system}_BUILD_TYPE)
    set(build_type ${ORVANE_${system}_BUILD_TYPE})
  endif()
  ExternalProject_Add(orvane-${system}-build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${system}
    CMAKE_ARGS -DORVANE_SYSTEM=${system} -DORVANE_OUTPUT_DIR=${PROJECT_BINARY_DIR}
               -DCMAKE_BUILD_TYPE=${build_type} ${ARGN}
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
    # A build folder configured before the system had its tool chain keeps its compiler
    # flags: it is made anew.
    set(cache ${PROJECT_BINARY_DIR}/${system}/CMakeCache.txt)
    if(EXISTS ${cache})
      file(STRINGS ${cache} tool_chain REGEX "^CMAKE_TOOLCHAIN_FILE:")
      if(NOT tool_chain MATCHES "${ORVANE_${system}_TOOL_CHAIN}$")
        file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/${system})
      endif()
    endif()
    orvane_cross_build(${system} -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${ORVANE_${system}_TOOL_CHAIN})
  else()
    orvane_cross_build(${system})
  endif()
endforeach()
