# cmake -DBUILD=folder -P uninstall.cmake, as the uninstall target runs it:
# removes each file the last install from the build in BUILD wrote (its
# install_manifest.txt), then each folder that installs made there
# (install_folders.txt, cmake/install-folders.cmake) if it is empty.  Paths
# are taken a line at a time and never as lists, so that no character in
# them (spaces, quotes, brackets) changes what is removed.  A file it could
# not remove is named, and the run fails keeping both records, so that it
# can be run again by a user who may remove it (file(REMOVE) says nothing
# when it cannot).
cmake_policy(VERSION 3.25)

# lines(FILE OUT): the lines of FILE, each with a line end, in OUT.
function(lines file out)
  if(EXISTS "${file}")
    file(READ "${file}" text)
  else()
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# next(TEXT LINE): takes the first line off TEXT into LINE.
macro(next text line)
  string(FIND "${${text}}" "\n" end)
  if(end EQUAL -1)
    set(${line} "${${text}}")
    set(${text} "")
  else()
    string(SUBSTRING "${${text}}" 0 ${end} ${line})
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${${text}}" ${end} -1 ${text})
  endif()
endmacro()

set(manifest "${BUILD}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "rowsums: nothing to uninstall: ${manifest} is not there")
endif()
lines("${manifest}" files)
set(kept 0)
while(NOT files STREQUAL "")
  next(files path)
  if(NOT path STREQUAL "" AND (EXISTS "${path}" OR IS_SYMLINK "${path}"))
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(NOTICE "rowsums: could not remove ${path}")
      math(EXPR kept "${kept} + 1")
    else()
      message(STATUS "Removed: ${path}")
    endif()
  endif()
endwhile()
if(kept GREATER 0)
  message(FATAL_ERROR "rowsums: ${kept} files are still there; ${manifest} "
                      "is kept, to run this again as a user who may remove them")
endif()

# rmdir removes a folder only if it is empty.
lines("${BUILD}/install_folders.txt" folders)
while(NOT folders STREQUAL "")
  next(folders folder)
  if(NOT folder STREQUAL "" AND IS_DIRECTORY "${folder}")
    execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
    if(kept EQUAL 0)
      message(STATUS "Removed: ${folder}/")
    endif()
  endif()
endwhile()
file(REMOVE "${manifest}" "${BUILD}/install_folders.txt")
