# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (packages g++-mingw-w64-i686-posix,
# binutils-mingw-w64-i686).  The posix thread model gives the C++ runtime std::thread and
# std::mutex; the programs link that runtime statically, so they need no MinGW DLL.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TOVAK_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TOVAK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVAK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVAK_MINGW_TRIPLET}-windres)

# Libraries and headers come from MinGW's tree only (zlib of libz-mingw-w64-dev is there);
# programs such as the host's tools are still found on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TOVAK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (tests, test discovery).
find_program(TOVAK_WINE wine)
if(TOVAK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVAK_WINE})
endif()
