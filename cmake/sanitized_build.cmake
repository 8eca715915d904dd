# The native program, its unit tests and the fuzzer built again with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, in build/sanitized, and run by this
# build's tests: the units, the scenario table and a short fuzzing run.
include(ExternalProject)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

orvane_require_program(clang++ clang)
set(ORVANE_SANITIZED_DIR ${PROJECT_BINARY_DIR}/sanitized)
ExternalProject_Add(orvane-sanitized-build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${ORVANE_SANITIZED_DIR}
  CMAKE_ARGS -DORVANE_SYSTEM=posix -DORVANE_SANITIZE=ON -DORVANE_OTHER_BUILDS=OFF
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

# A leak check at the end of a test process is no use here: the program ends with _exit.
set(ORVANE_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=0:exitcode=86"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

orvane_test(sanitized_unit_tests LABELS unit sanitized SLOW COMMAND ${ORVANE_SANITIZED_DIR}/tests/unit_tests)
orvane_test(sanitized_scenarios LABELS posix sanitized
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/scenarios/run_scenarios.py
          --program ${ORVANE_SANITIZED_DIR}/orvane --hatch $<TARGET_FILE:record_hatch> --jobs 4)
orvane_test(fuzz_short LABELS sanitized SLOW
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh --fuzzer ${ORVANE_SANITIZED_DIR}/tests/fuzz/config_fuzzer --runs 10000)
set_tests_properties(sanitized_unit_tests sanitized_scenarios fuzz_short PROPERTIES ENVIRONMENT "${ORVANE_SANITIZER_ENVIRONMENT}")
