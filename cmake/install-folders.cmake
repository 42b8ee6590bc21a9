# Run by an install before it writes anything (install(SCRIPT) in
# CMakeLists.txt): refuses a prefix with a line end or a semicolon, which
# CMake's install_manifest.txt would break in two, and adds to FOLDERS each
# folder the install is about to make under DESTINATIONS, each one's deepest
# first, so that the uninstall target (cmake/uninstall.cmake) removes them
# again and no other.
cmake_policy(VERSION 3.25)
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(root MATCHES "[\n;]")
  message(FATAL_ERROR "rowsums: an install prefix cannot hold a line end or "
                      "a semicolon: install_manifest.txt would not list its "
                      "files right")
endif()
foreach(destination IN LISTS DESTINATIONS)
  set(folder "${root}/${destination}")
  if(IS_ABSOLUTE "${destination}")
    set(folder "$ENV{DESTDIR}${destination}")
  endif()
  while(NOT EXISTS "${folder}")
    file(APPEND "${FOLDERS}" "${folder}\n")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
