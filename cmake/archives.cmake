# `cmake --build build --target archives`: the Windows, DOS and OS/2 programs as their
# users download them, each in a zip with a README.TXT for that system, the example
# configuration and hatch program, and the licence. Made anew each time it is asked for
# (a few milliseconds), after the builds of the programs; every build makes them.
set(source ${PROJECT_SOURCE_DIR})
set(ORVANE_ARCHIVE_ENTRIES_win32
  ${PROJECT_BINARY_DIR}/orvane-win32.exe=orvane-win32.exe
  ${source}/dist/win32/README.TXT=README.TXT
  ${source}/example/win32/orvane.cfg=orvane.cfg
  ${source}/example/win32/hatch.bat=hatch.bat
  ${source}/LICENSE=LICENSE.TXT)
set(ORVANE_ARCHIVE_ENTRIES_dos
  ${PROJECT_BINARY_DIR}/ORVANE.COM=ORVANE.COM
  ${source}/dist/dos/README.TXT=README.TXT
  ${source}/example/dos/ORVANE.CFG=ORVANE.CFG
  ${source}/example/dos/HATCH.BAT=HATCH.BAT
  ${source}/LICENSE=LICENSE.TXT)
set(ORVANE_ARCHIVE_ENTRIES_os2
  ${PROJECT_BINARY_DIR}/orvane-os2.exe=ORVANE.EXE
  ${source}/dist/os2/README.TXT=README.TXT
  ${source}/example/os2/orvane.cfg=ORVANE.CFG
  ${source}/example/os2/HATCH.CMD=HATCH.CMD
  ${source}/LICENSE=LICENSE.TXT)

add_custom_target(archives ALL)
foreach(system win32 dos os2)
  set(archive ${PROJECT_BINARY_DIR}/orvane-${PROJECT_VERSION}-${system}.zip)
  add_custom_command(TARGET archives POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=${archive} -DSTAGE=${PROJECT_BINARY_DIR}/archives/${system}
            "-DENTRIES=${ORVANE_ARCHIVE_ENTRIES_${system}}" -P ${source}/dist/make_archive.cmake
    COMMENT "Making ${archive}" VERBATIM)
  add_dependencies(archives orvane-${system}-build)
endforeach()
