# Fails unless PROGRAM imports only DLLs that come with Windows: linked
# statically, rowsums.exe needs nothing installed beside it.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${OBJDUMP} found no imports in ${PROGRAM}")
endif()
foreach(import IN LISTS imports)
  if(NOT import MATCHES "^DLL Name: (KERNEL32|msvcrt)\\.dll$")
    message(SEND_ERROR "${PROGRAM} needs ${import}")
  endif()
endforeach()
