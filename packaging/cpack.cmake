# Read by cpack before it makes each package.
if(DEFINED CPACK_ROWSUMS_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_ROWSUMS_SOURCE_DATE_EPOCH})
endif()

if(CPACK_GENERATOR STREQUAL "TGZ" AND DEFINED CPACK_ROWSUMS_TARBALL_BUILD)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_ROWSUMS_TARBALL_BUILD};rowsums;ALL;/")
endif()

# A cross-built .deb: dpkg-shlibdeps finds the libraries among Debian's cross
# packages, whose shlibs name the target's packages with an architecture
# (libc6:arm64).  The package is for that architecture anyway, so the names
# go in without it, as a native build would give them.
if(CPACK_GENERATOR STREQUAL "DEB" AND DEFINED CPACK_ROWSUMS_CROSS_LIBS)
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
  file(WRITE ${work}/debian/control "Source: ${CPACK_PACKAGE_NAME}\n\n\
Package: ${CPACK_PACKAGE_NAME}\nArchitecture: ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}\n")
  execute_process(COMMAND dpkg-shlibdeps -O -l${CPACK_ROWSUMS_CROSS_LIBS}
                          -e ${CPACK_ROWSUMS_PROGRAM}
                  WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE depends
                  ERROR_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps: ${why}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
  string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}" "" depends "${depends}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
