# Formats the man page as man(1) would, with every groff warning on; any warning or error
# fails.   cmake -DGROFF=... -DPAGE=... -P CheckManPage.cmake
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
  RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${status}):\n${warnings}")
endif()
# Every section a reader looks for is there.
file(READ ${PAGE} text)
foreach(section NAME SYNOPSIS DESCRIPTION KEYS FILES "\"EXIT STATUS\"" ENVIRONMENT "\"SEE ALSO\"")
  string(FIND "${text}" "\n.SH ${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()
