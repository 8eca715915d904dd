# How an OS/2 program of the OS/2 build is made: its objects and libraries linked into one
# relocatable object (ld -r) from the entry (os2_start.S) down, what is not called left
# out; every frame of it checked against the limit of a page, and its deepest call chain
# against the stack's budget (scripts/stack-budget.py); then written as an LX program by
# scripts/lx_writer.py, importing from DOSCALLS by the ordinals of doscalls_ordinals.h and
# of any further lists the target names.
#
#   orvane_os2_program(<target> <exe path> MODULE <name> [LIBRARIES <library>...] [CALLS <list>...])
#
# LIBRARIES: the freestanding libraries it links, whose frames are checked with its own
# (by default the binding, the logic and what they share).
#
# OS/2 grows a stack through a guard page a page at a time, and the exception that
# commits the guard page is itself handled on the stack, below the stack pointer that
# touched it, taking up to 2 KiB there: so a frame of more than half a page could leave
# that handling past the guard page, where nothing is committed (IBM's compilers probe
# every frame above 2 KiB for that reason). Each frame stays below 2 KiB, and no probes
# are needed. The stack object has 64 KiB; the program's chain may take half of it, the
# calls into the binding included, the other half is the system's.
set(ORVANE_OS2_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVANE_OS2_STACK 65536)
set(ORVANE_OS2_FRAME_LIMIT 2048)
set(ORVANE_OS2_CHAIN_BUDGET 32768)

function(orvane_os2_program target exe_path)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MODULE" "LIBRARIES;CALLS")
  if(NOT arg_LIBRARIES)
    set(arg_LIBRARIES orvane_os2 orvane_logic orvane_common)
  endif()
  set(graphs "$<TARGET_OBJECTS:${target}>")
  foreach(library ${arg_LIBRARIES})
    list(APPEND graphs "$<TARGET_OBJECTS:${library}>")
  endforeach()
  target_sources(${target} PRIVATE ${ORVANE_OS2_DIR}/os2_start.S)
  target_link_options(${target} PRIVATE -nostdlib -no-pie -r -Wl,-m,elf_i386 -Wl,--gc-sections
                      -Wl,-u,Os2Entry -Wl,-e,Os2Entry)
  set_target_properties(${target} PROPERTIES SUFFIX ".o" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(calls --calls ${ORVANE_OS2_DIR}/doscalls_ordinals.h)
  foreach(list ${arg_CALLS})
    list(APPEND calls --calls ${list})
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/stack-budget.py --root main --budget ${ORVANE_OS2_CHAIN_BUDGET}
            --frame-limit ${ORVANE_OS2_FRAME_LIMIT} --plus-deepest "os2::" ${graphs}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/lx_writer.py ${calls} --module ${arg_MODULE} --entry Os2Entry
            --stack ${ORVANE_OS2_STACK} $<TARGET_FILE:${target}> ${exe_path}
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
