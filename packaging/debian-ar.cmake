# Run by CPack on the packages it has made.  CPack gives the members of a
# .deb's ar archive the modes the builder's umask left on them; ar's
# deterministic mode writes them again with mode 0644, owner 0 and time 0,
# so the same files give the same .deb.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(AR NAMES ar REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(work ${deb}.members)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND ${AR} x ${deb} WORKING_DIRECTORY ${work}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${deb})
  file(GLOB members RELATIVE ${work} ${work}/control.tar.* ${work}/data.tar.*)
  list(SORT members) # control before data, after debian-binary
  execute_process(COMMAND ${AR} rcD ${deb} debian-binary ${members}
                  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${work})
endforeach()
