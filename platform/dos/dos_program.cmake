# How a .COM program of the DOS build is made: its objects and libraries linked by GNU ld
# with dos_com.ld (start-up code first, one 64 KiB segment), the ELF image kept for nm
# and size, the flat binary written where it is wanted, and the segment it uses printed.
# The link fails when code, data and stack no longer fit the segment. g++ drives ld so that
# a program may add -flto to its link; without it the objects' own code is linked.
set(ORVANE_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/dos_com.ld)
set(ORVANE_DOS_SEGMENT_REPORT ${CMAKE_CURRENT_LIST_DIR}/segment_report.cmake)
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> -nostdlib -no-pie -Wl,-m,elf_i386 -Wl,-T,${ORVANE_DOS_LINKER_SCRIPT} -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")

function(orvane_dos_program target com_path)
  add_executable(${target} ${ARGN})
  target_compile_options(${target} PRIVATE ${ORVANE_FREESTANDING_FLAGS} -Wall -Wextra)
  target_link_libraries(${target} PRIVATE orvane_dos orvane_logic)
  orvane_dos_image(${target} ${com_path})
endfunction()

# The .COM image of an executable target linked here, and the report of its segment.
function(orvane_dos_image target com_path)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${ORVANE_DOS_LINKER_SCRIPT}
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(com_name ${com_path} NAME)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND objcopy -O binary $<TARGET_FILE:${target}> ${com_path}
    COMMAND ${CMAKE_COMMAND} -DIMAGE=$<TARGET_FILE:${target}> -DNAME=${com_name} -P ${ORVANE_DOS_SEGMENT_REPORT}
    VERBATIM)
endfunction()
