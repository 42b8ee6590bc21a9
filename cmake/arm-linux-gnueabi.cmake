# Cross-builds rowsums for 32-bit ARM Linux with Debian's armel toolchain
# (g++-arm-linux-gnueabi), whose code is ARMv5TE: linked statically, it runs
# on every Raspberry Pi, the ARMv6 Zero and Pi 1 among them, which Debian's
# armhf (ARMv7) code does not.  It runs here under qemu-user, as the Pi 1's
# processor.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# -L finds the dynamic loader and libraries of a dynamic build; a static one
# needs none.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
