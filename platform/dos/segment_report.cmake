# Prints how much of its 64 KiB segment a .COM program takes: the file, the zeroed data,
# the stack and the scratch area above it, and what is left of the segment; and the skip
# index's ceiling beyond the segment, which a hatch program started during a scan at that
# ceiling finds missing from the memory DOS gives it.
execute_process(COMMAND nm ${IMAGE} OUTPUT_VARIABLE symbols RESULTS_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm ${IMAGE} failed")
endif()
foreach(symbol __image_end __bss_start __bss_end __stack_top __stack_size __scratch_end __index_paragraphs_most)
  string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${symbol}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${IMAGE} lacks ${symbol}")
  endif()
  math(EXPR ${symbol} "0x${CMAKE_MATCH_1}")
endforeach()
math(EXPR file_size "${__image_end} - 256")
math(EXPR zeroed "${__bss_end} - ${__bss_start}")
math(EXPR scratch "${__scratch_end} - ${__stack_top}")
math(EXPR left "65536 - ${__scratch_end}")
message("${NAME}: ${file_size} bytes of code and data, ${zeroed} bytes of zeroed data, "
        "${__stack_size} bytes of stack, ${scratch} bytes of scratch area; ${__scratch_end} bytes of the 64 KiB segment "
        "held (with the 256-byte PSP), ${left} left")
math(EXPR index_bytes "${__index_paragraphs_most} * 16")
math(EXPR index_names "${index_bytes} / 16")
math(EXPR index_held "${index_bytes} + 16")
message("${NAME}: skip index beyond the segment: at most ${index_bytes} bytes from DOS while a scan runs "
        "(${index_names} SKIP names); a hatch program started then has up to ${index_held} bytes less "
        "(the block and its header) than beside this program alone")
