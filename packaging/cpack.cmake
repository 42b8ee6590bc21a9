# Read by cpack before it makes each package.
if(NOT CPACK_ROWSUMS_SOURCE_DATE_EPOCH)
  message(FATAL_ERROR "packaging takes its time from SOURCE_DATE_EPOCH or "
          "packaging/changelog, which needs dpkg-parsechangelog (dpkg-dev)")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ROWSUMS_SOURCE_DATE_EPOCH})

# A .deb depends on the C library from the version of the newest symbol the
# program takes from it, and on nothing else.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND ${CPACK_ROWSUMS_OBJDUMP} -p -T ${CPACK_ROWSUMS_PROGRAM}
                  OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dump}")
  list(FILTER needed EXCLUDE REGEX " (libc\\.so\\.6|ld-linux-[^ ]+\\.so\\.[0-9]+)$")
  if(needed)
    message(FATAL_ERROR "rowsums needs more than the C library: ${needed}")
  endif()
  string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${dump}")
  string(REPLACE "GLIBC_" "" versions "${versions}")
  list(SORT versions COMPARE NATURAL ORDER DESCENDING)
  list(GET versions 0 newest)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
