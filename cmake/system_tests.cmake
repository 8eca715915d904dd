# The tests every system registered in cmake/systems.cmake gets, named after it:
# scenarios_<system>, conformance_<system>, concurrent_runs_<system> and
# concurrent_runs_shared_<system> (two node folders, one configuration), with the
# system's setup and clean-up around them. orvane_system_test adds a further test of one
# system with the same properties (its own fixture and environment).

function(orvane_system_path out value)
  if(TARGET ${value})
    set(${out} $<TARGET_FILE:${value}> PARENT_SCOPE)
  else()
    set(${out} ${value} PARENT_SCOPE)
  endif()
endfunction()

function(orvane_system_test system test)
  add_test(NAME ${test} COMMAND ${ARGN})
  if(ORVANE_${system}_SETUP)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED orvane_${system})
  endif()
  if(ORVANE_${system}_TEST_PROPERTIES)
    set_tests_properties(${test} PROPERTIES ${ORVANE_${system}_TEST_PROPERTIES})
  endif()
endfunction()

function(orvane_system_tests system)
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  orvane_system_path(program ${ORVANE_${system}_PROGRAM})
  orvane_system_path(hatch ${ORVANE_${system}_HATCH})
  orvane_system_path(conformance ${ORVANE_${system}_CONFORMANCE})

  if(ORVANE_${system}_SETUP)
    add_test(NAME ${system}_setup COMMAND ${Python3_EXECUTABLE} ${ORVANE_${system}_SETUP})
    add_test(NAME ${system}_cleanup COMMAND ${Python3_EXECUTABLE} ${ORVANE_${system}_CLEANUP})
    set_tests_properties(${system}_setup PROPERTIES FIXTURES_SETUP orvane_${system})
    set_tests_properties(${system}_cleanup PROPERTIES FIXTURES_CLEANUP orvane_${system})
  endif()

  set(jobs 4)
  if(ORVANE_${system}_SCENARIO_JOBS)
    set(jobs ${ORVANE_${system}_SCENARIO_JOBS})
  endif()
  orvane_system_test(${system} scenarios_${system}
    ${Python3_EXECUTABLE} ${tests}/scenarios/run_scenarios.py --system ${system}
    --program ${program} --hatch ${hatch} --jobs ${jobs})
  if(ORVANE_${system}_SCENARIO_TIMEOUT)
    set_tests_properties(scenarios_${system} PROPERTIES TIMEOUT ${ORVANE_${system}_SCENARIO_TIMEOUT})
  endif()

  orvane_system_test(${system} conformance_${system}
    ${Python3_EXECUTABLE} ${tests}/conformance/run_conformance.py --system ${system} --program ${conformance})

  if(ORVANE_${system}_CONCURRENT)
    orvane_system_test(${system} concurrent_runs_${system}
      ${Python3_EXECUTABLE} ${tests}/stress/concurrent_runs.py --system ${system} --program ${program}
      ${ORVANE_${system}_CONCURRENT})
    orvane_system_test(${system} concurrent_runs_shared_${system}
      ${Python3_EXECUTABLE} ${tests}/stress/concurrent_runs.py --system ${system} --program ${program}
      ${ORVANE_${system}_CONCURRENT} --shared)
  endif()
endfunction()
