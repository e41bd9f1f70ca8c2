# The Windows build (cmake/toolchain-i686-w64-mingw32.cmake): the system's code calls Windows
# itself, so the layer (compat/win32) is not built.  Its targets stand for what Windows supplies,
# so that every CMakeLists of the system reads the same on both platforms:
#   w32, w32crt   the Windows libraries the system imports
#   w32main       the entry: a GUI-subsystem program whose WinMain the C runtime calls
# Every program and library links the C and C++ runtimes statically, so that it needs no DLL
# beyond Windows' own, and exports keep their undecorated names (__stdcall ones included).

# The import libraries of what the system calls; a program imports only the DLLs it uses.
add_library(w32 INTERFACE)
target_link_libraries(w32 INTERFACE
  user32 gdi32 advapi32 shell32 ole32 oleaut32 uuid comctl32 comdlg32 rpcrt4 crypt32 version
  wsock32 wininet)
add_library(w32crt INTERFACE)
target_link_libraries(w32crt INTERFACE w32)
add_library(w32main INTERFACE)
target_link_libraries(w32main INTERFACE w32crt)
target_link_options(w32main INTERFACE -mwindows)

add_link_options(-static -static-libgcc -static-libstdc++)
# Libraries keep their Windows file names (instlink.dll, not libinstlink.dll).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
# "Foo@8" would be the MinGW name of a __stdcall export; modules bind the exports by plain name.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,--kill-at")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " -Wl,--kill-at")

# zlib: Debian's libz-mingw-w64-dev, linked statically.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# Crypto++ from the source of Debian's package of the version the Linux build uses
# (scripts/setup.sh fetches it), compiled with only the parts the system and its tests use:
# Integer with Montgomery arithmetic for the DSA check, SHA and HMAC for the tests' signer.
set(TOVAK_CRYPTOPP_SOURCE_DIR "" CACHE PATH "Crypto++ source folder (Debian's source package)")
if(NOT EXISTS "${TOVAK_CRYPTOPP_SOURCE_DIR}/integer.cpp")
  message(FATAL_ERROR "The Windows build needs TOVAK_CRYPTOPP_SOURCE_DIR, the Crypto++ source "
                      "that scripts/setup.sh fetches (scripts/build-windows.sh passes it)")
endif()
set(cryptopp_parts cryptlib cpu integer algebra misc allocate nbtheory algparam asn queue
    filters mqueue fips140 iterhash sha sha_simd sse_simd hmac pubkey)
set(cryptopp_sources ${CMAKE_CURRENT_LIST_DIR}/windows/cryptopp_instances.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/cryptopp_dsa_instances.cpp)
foreach(part IN LISTS cryptopp_parts)
  list(APPEND cryptopp_sources ${TOVAK_CRYPTOPP_SOURCE_DIR}/${part}.cpp)
endforeach()
add_library(cryptopp STATIC ${cryptopp_sources})
target_include_directories(cryptopp PRIVATE ${TOVAK_CRYPTOPP_SOURCE_DIR})
# Third-party code: its own warnings are not ours to fix.
target_compile_options(cryptopp PRIVATE -w)
target_compile_definitions(cryptopp PRIVATE NDEBUG)
set_source_files_properties(${TOVAK_CRYPTOPP_SOURCE_DIR}/sha_simd.cpp PROPERTIES COMPILE_OPTIONS "-msse4.1;-msha")
# Its headers are reached as <cryptopp/...>: a folder holding only a link named cryptopp.
set(cryptopp_include ${CMAKE_BINARY_DIR}/cryptopp-include)
file(MAKE_DIRECTORY ${cryptopp_include})
file(CREATE_LINK ${TOVAK_CRYPTOPP_SOURCE_DIR} ${cryptopp_include}/cryptopp SYMBOLIC)
target_include_directories(cryptopp SYSTEM INTERFACE ${cryptopp_include})
add_library(cryptopp::cryptopp ALIAS cryptopp)

# Host tools the build runs (the table generator of the update machinery, the signer), from a
# Linux build.
set(TOVAK_HOST_BUILD_DIR "" CACHE PATH "Linux build folder whose tools the Windows build runs")
if(NOT EXISTS "${TOVAK_HOST_BUILD_DIR}/tools/tvtables")
  message(FATAL_ERROR "The Windows build needs TOVAK_HOST_BUILD_DIR, a Linux build folder with "
                      "its tools built (scripts/build-windows.sh passes it)")
endif()
add_executable(tvtables IMPORTED)
set_target_properties(tvtables PROPERTIES IMPORTED_LOCATION ${TOVAK_HOST_BUILD_DIR}/tools/tvtables)
# The signer that signs the deliverables which check their own or each other's signatures.
add_executable(tvsign IMPORTED)
set_target_properties(tvsign PROPERTIES IMPORTED_LOCATION ${TOVAK_HOST_BUILD_DIR}/tools/tvsign)

# GoogleTest from Debian's source (package googletest).
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
