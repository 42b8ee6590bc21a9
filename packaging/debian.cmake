# Run by CPack on the files it is about to package.  A Debian package keeps
# its license in copyright and its changelog and manual page gzipped; the
# other packages keep the files as installed.

# CPack makes the folders it stages into with the builder's umask, which
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS does not reach: every folder
# gets the 0755 a package's folders have, whoever builds it.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    file(CHMOD ${path} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
file(REMOVE ${doc}/LICENSE)
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/copyright ${doc}/copyright)
# -n leaves out the name and time, so the same files give the same package.
execute_process(COMMAND gzip -9n ${doc}/changelog
                                 ${root}/share/man/man1/rowsums.1
                COMMAND_ERROR_IS_FATAL ANY)
# The copies have the modes of the checkout, which follow its umask.
file(CHMOD ${doc}/copyright ${doc}/changelog.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
