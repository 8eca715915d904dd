# Runs at build time (cmake -P): makes one system's zip archive from a list of entries
# "source=name", name being the file's name in the archive. A name ending in .TXT, .CFG,
# .BAT or .CMD (any case) is text and gets CR LF line ends, as Windows, DOS and OS/2 read
# them; anything else is copied as it is.
#   -DARCHIVE=out.zip -DSTAGE=folder -DENTRIES=source=name;source=name...
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
set(names)
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "=" at REVERSE)
  string(SUBSTRING "${entry}" 0 ${at} source)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${entry}" ${after} -1 name)
  if(name MATCHES "\\.([Tt][Xx][Tt]|[Cc][Ff][Gg]|[Bb][Aa][Tt]|[Cc][Mm][Dd])$")
    file(READ "${source}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE "${STAGE}/${name}" "${text}")
  else()
    file(COPY_FILE "${source}" "${STAGE}/${name}")
  endif()
  list(APPEND names "${name}")
endforeach()
file(REMOVE "${ARCHIVE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ARCHIVE}" --format=zip ${names}
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${ARCHIVE}")
endif()
