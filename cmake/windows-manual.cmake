# cmake -DMANDOC=mandoc -DPAGE=rowsums.1 -DOUT=rowsums.html -P windows-manual.cmake:
# writes the manual page as the HTML document the Windows zip carries, one
# that a double click opens in any browser, with a small style of its own.
# It is the page's Windows rendering: the page with its register windows set
# to 1, which must pass mandoc's lint as the Unix rendering does.  With
# -DWINDOWS=0, it is the Unix rendering, for the web page's site.  It fails,
# writing nothing, when the document holds a control byte or an entity that
# a browser would show as typed (&amp;#160; shows "&#160;").
cmake_policy(VERSION 3.25)
file(READ ${PAGE} page)
string(REGEX REPLACE "\n\\.nr windows 0\n" "\n.nr windows 1\n" windows "${page}")
if(windows STREQUAL page)
  message(FATAL_ERROR "${PAGE} sets no register windows to 0")
endif()
if(DEFINED WINDOWS AND NOT WINDOWS)
  set(windows "${page}")
endif()
set(source ${OUT}.1)
file(WRITE ${source} "${windows}")
execute_process(COMMAND ${MANDOC} -T lint -W warning ${source}
                OUTPUT_VARIABLE lint ERROR_VARIABLE lint RESULT_VARIABLE failed)
if(failed OR NOT lint STREQUAL "")
  message(FATAL_ERROR "${PAGE} for Windows does not pass mandoc's lint:\n${lint}")
endif()
execute_process(COMMAND ${MANDOC} -T html ${source}
                OUTPUT_VARIABLE html COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${source})
# Every C0 control but tab and line end, and DEL (CMake strings hold no NUL).
foreach(code RANGE 1 127)
  if(code LESS 32 AND NOT code EQUAL 9 AND NOT code EQUAL 10 OR code EQUAL 127)
    string(ASCII ${code} control)
    string(FIND "${html}" "${control}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${PAGE} as HTML holds the control byte ${code}")
    endif()
  endif()
endforeach()
string(REGEX MATCH "&amp;#?[A-Za-z0-9]+;" raw "${html}")
if(NOT raw STREQUAL "")
  message(FATAL_ERROR "${PAGE} as HTML shows an entity as text: ${raw}")
endif()
# A line a reader's eye can follow, and headings and terms that do not look
# like links (mandoc links each to itself).
string(REPLACE "</head>" "  <style>
    body { max-width: 46em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
    a.permalink { color: inherit; text-decoration: none; }
    h1.Sh { font-size: 1.3em; }
  </style>
</head>" html "${html}")
file(WRITE ${OUT} "${html}")
