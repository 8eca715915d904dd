# The tests every system registered in cmake/systems.cmake gets, named after it:
# scenarios_<system>, conformance_<system>, concurrent_runs_<system> and
# concurrent_runs_shared_<system> (two node folders, one configuration), with the
# system's setup and clean-up around them. orvane_system_test adds a further test of one
# system with the same properties (its own fixture, environment and label).

# Every test has labels and a timeout of its own, so that `ctest -L` picks a part and a
# test that hangs is stopped, and named, by its own timeout. The labels:
#   unit       the GoogleTest units (each test of the unit-test programs)
#   <system>   a test that runs that system's program, by its name in cmake/systems.cmake
#              (posix, win32, dos, os2): its scenarios, conformance, concurrent runs,
#              example and archive, and its own tests
#   delivery   what an operator gets: the install, the light build, the README's checks,
#              the examples, the archives, the set-up
#   check      checks of the sources and of the tests themselves
#   sanitized  runs the sanitized build
#   slow       takes more than a few seconds
# A test added with orvane_test, orvane_system_test or in orvane_system_tests gets them
# here; scripts/check-test-properties.py (the test test_properties) fails on a test
# without labels or a timeout of its own.
#   orvane_test(<name> LABELS <label>... [SLOW] [TIMEOUT <seconds>] COMMAND <command>...)
#   orvane_test_properties(<test> LABELS <label>... [SLOW] [TIMEOUT <seconds>])
#     SLOW adds the label slow; the timeout is 120 s unless given, 600 s for a slow test.
function(orvane_test_properties test)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SLOW" "TIMEOUT" "LABELS")
  set(labels ${arg_LABELS})
  set(timeout 120)
  if(arg_SLOW)
    list(APPEND labels slow)
    set(timeout 600)
  endif()
  if(arg_TIMEOUT)
    set(timeout ${arg_TIMEOUT})
  endif()
  if(NOT labels)
    message(FATAL_ERROR "test ${test}: no LABELS")
  endif()
  set_property(TEST ${test} APPEND PROPERTY LABELS ${labels})
  set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
endfunction()

function(orvane_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  orvane_test_properties(${name} ${arg_UNPARSED_ARGUMENTS})
endfunction()

function(orvane_system_path out value)
  if(TARGET ${value})
    set(${out} $<TARGET_FILE:${value}> PARENT_SCOPE)
  else()
    set(${out} ${value} PARENT_SCOPE)
  endif()
endfunction()

# orvane_system_test(<system> <test> [SLOW] [TIMEOUT <seconds>] <command>...): a test of
# one system, with its fixture, its environment and its label.
function(orvane_system_test system test)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SLOW" "TIMEOUT" "")
  add_test(NAME ${test} COMMAND ${arg_UNPARSED_ARGUMENTS})
  if(ORVANE_${system}_SETUP)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED orvane_${system})
  endif()
  if(ORVANE_${system}_TEST_PROPERTIES)
    set_tests_properties(${test} PROPERTIES ${ORVANE_${system}_TEST_PROPERTIES})
  endif()
  set(properties LABELS ${system})
  if(arg_SLOW)
    list(APPEND properties SLOW)
  endif()
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()
  orvane_test_properties(${test} ${properties})
endfunction()

function(orvane_system_tests system)
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  orvane_system_path(program ${ORVANE_${system}_PROGRAM})
  orvane_system_path(hatch ${ORVANE_${system}_HATCH})
  orvane_system_path(conformance ${ORVANE_${system}_CONFORMANCE})

  if(ORVANE_${system}_SETUP)
    set(slow)
    if(ORVANE_${system}_SLOW)
      set(slow SLOW)
    endif()
    orvane_test(${system}_setup LABELS ${system} ${slow} COMMAND ${Python3_EXECUTABLE} ${ORVANE_${system}_SETUP})
    orvane_test(${system}_cleanup LABELS ${system} COMMAND ${Python3_EXECUTABLE} ${ORVANE_${system}_CLEANUP})
    set_tests_properties(${system}_setup PROPERTIES FIXTURES_SETUP orvane_${system})
    set_tests_properties(${system}_cleanup PROPERTIES FIXTURES_CLEANUP orvane_${system})
  endif()

  set(jobs 4)
  if(ORVANE_${system}_SCENARIO_JOBS)
    set(jobs ${ORVANE_${system}_SCENARIO_JOBS})
  endif()
  set(timeout 300)
  if(ORVANE_${system}_SCENARIO_TIMEOUT)
    set(timeout ${ORVANE_${system}_SCENARIO_TIMEOUT})
  endif()
  set(slow)
  if(ORVANE_${system}_SLOW)
    set(slow SLOW)
  endif()
  orvane_system_test(${system} scenarios_${system} ${slow} TIMEOUT ${timeout}
    ${Python3_EXECUTABLE} ${tests}/scenarios/run_scenarios.py --system ${system}
    --program ${program} --hatch ${hatch} --jobs ${jobs})

  orvane_system_test(${system} conformance_${system}
    ${Python3_EXECUTABLE} ${tests}/conformance/run_conformance.py --system ${system} --program ${conformance})

  if(ORVANE_${system}_CONCURRENT)
    orvane_system_test(${system} concurrent_runs_${system} SLOW
      ${Python3_EXECUTABLE} ${tests}/stress/concurrent_runs.py --system ${system} --program ${program}
      ${ORVANE_${system}_CONCURRENT})
    orvane_system_test(${system} concurrent_runs_shared_${system} SLOW
      ${Python3_EXECUTABLE} ${tests}/stress/concurrent_runs.py --system ${system} --program ${program}
      ${ORVANE_${system}_CONCURRENT} --shared)
  endif()
endfunction()
