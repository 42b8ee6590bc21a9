# CMake 3.25 has no platform file for WASI; this is all rowsums needs of one.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
