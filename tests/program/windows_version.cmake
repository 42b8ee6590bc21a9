# Fails unless PROGRAM's version resource, what Windows shows as the file's
# properties, names the product, VERSION (as Windows counts it: 1.3.0.0), a
# description and the license.  Its strings are UTF-16, as strings -el reads
# them: each name, then its value on the next line.
execute_process(COMMAND ${STRINGS} -el ${PROGRAM} OUTPUT_VARIABLE found
                COMMAND_ERROR_IS_FATAL ANY)
foreach(pair IN ITEMS "ProductName\nrowsums\n" "FileVersion\n${VERSION}\n"
                      "FileDescription\nrowsums: " "LegalCopyright\nCopyright "
                      " MIT License\n")
  string(FIND "${found}" "${pair}" at)
  if(at EQUAL -1)
    string(REPLACE "\n" "\\n" pair "${pair}")
    message(SEND_ERROR "${PROGRAM}'s version resource has no \"${pair}\"")
  endif()
endforeach()
