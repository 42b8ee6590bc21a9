# Fails unless MANUAL, the zip's rowsums.html, speaks Windows: no shell
# prompt, stty, Unix device, Ctrl-D or case that only Unix has (a terminal
# that hung up, an input left non-blocking), and Ctrl-Z as the key that ends
# the input.
file(READ ${MANUAL} html)
foreach(unix IN ITEMS "$ " "stty" "/dev/" "Ctrl-D" "hung up" "non-blocking")
  string(FIND "${html}" "${unix}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "${MANUAL} says \"${unix}\", which Windows has not")
  endif()
endforeach()
string(FIND "${html}" "Ctrl-Z" at)
if(at EQUAL -1)
  message(SEND_ERROR "${MANUAL} does not say Ctrl-Z")
endif()
