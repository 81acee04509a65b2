# Cross build for 64-bit ARM Linux with the aarch64 GCC of the build machine
# (Debian: g++-aarch64-linux-gnu, with its C library in /usr/aarch64-linux-gnu).
#
#   cmake --preset aarch64      (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
#
# The catalog compiler and the resource generator still run on the build
# machine: see cmake/HostTools.cmake. Test programs run under qemu-aarch64,
# which takes the aarch64 loader and libraries from the cross library root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QZLEX_CROSS_TRIPLE aarch64-linux-gnu)
set(QZLEX_CROSS_ROOT "/usr/${QZLEX_CROSS_TRIPLE}" CACHE PATH "The aarch64 C library and loader")
find_program(CMAKE_C_COMPILER NAMES ${QZLEX_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QZLEX_CROSS_TRIPLE}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH "${QZLEX_CROSS_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and test discovery start every aarch64 program through this. Without
# qemu the build still works; the tests then say what is missing.
find_program(QZLEX_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QZLEX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QZLEX_QEMU_AARCH64};-L;${QZLEX_CROSS_ROOT}")
endif()
