# Cross build for 64-bit Windows with the mingw-w64 GCC of the build machine
# (Debian: g++-mingw-w64-x86-64-posix). The posix thread model is the one
# whose libstdc++ has std::thread and std::mutex, which the tests use.
#
#   cmake --preset windows      (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
#
# The catalog compiler and the resource generator still run on the build
# machine: see cmake/HostTools.cmake. Test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZLEX_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QZLEX_MINGW_TRIPLE}-gcc-posix ${QZLEX_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QZLEX_MINGW_TRIPLE}-g++-posix ${QZLEX_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QZLEX_MINGW_TRIPLE}-windres REQUIRED)
find_program(QZLEX_MINGW_OBJDUMP NAMES ${QZLEX_MINGW_TRIPLE}-objdump)

# Libraries and headers come from the cross sysroot only; programs are the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${QZLEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables (the tests, qzcat) carry the GCC runtime statically, so wine
# needs no mingw DLLs on its path. The modules link no runtime at all.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
