# The conformance suite of tests/conformance/: the binding contract's duties as cases,
# freestanding like the logic, built by every system's build against its own binding.
#
#   orvane_conformance(<binding library>)
#
# called from platform/<system>/CMakeLists.txt, makes the program
# orvane-conformance-<system> in ORVANE_OUTPUT_DIR from the cases, the system's entry
# file tests/conformance/entries/<system>.cc (makes the binding and calls
# RunConformance with the path separator), the binding library and the logic. Start-up
# code, linker scripts and link options travel with the binding library as its usage
# requirements. The target's name is left in ORVANE_CONFORMANCE_TARGET for a binding's
# own steps after the link (an image for an emulator, say).
file(GLOB ORVANE_CONFORMANCE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/conformance/*.cc)
add_library(orvane_conformance_cases OBJECT ${ORVANE_CONFORMANCE_SOURCES})
target_include_directories(orvane_conformance_cases PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(orvane_conformance_cases PRIVATE ${ORVANE_FREESTANDING_FLAGS} -Wall -Wextra)

function(orvane_conformance binding_library)
  set(target orvane-conformance-${ORVANE_SYSTEM})
  add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/conformance/entries/${ORVANE_SYSTEM}.cc
                 $<TARGET_OBJECTS:orvane_conformance_cases>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${binding_library} orvane_logic)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_OUTPUT_DIR})
  set(ORVANE_CONFORMANCE_TARGET ${target} PARENT_SCOPE)
endfunction()
