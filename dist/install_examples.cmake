# Runs when installing: writes the examples that name the installed program by its
# full path. ORVANE_BINDIR, ORVANE_EXAMPLES_DIR and ORVANE_TEMPLATES come from the
# install rules of dist/CMakeLists.txt.
function(orvane_full_path path out)
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

orvane_full_path("${ORVANE_BINDIR}" bindir)
orvane_full_path("${ORVANE_EXAMPLES_DIR}" examples)
set(ORVANE_PROGRAM "${bindir}/orvane")
foreach(name orvane.service orvane.crontab)
  set(target "$ENV{DESTDIR}${examples}/${name}")
  message(STATUS "Installing: ${target}")
  configure_file("${ORVANE_TEMPLATES}/${name}.in" "${target}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
