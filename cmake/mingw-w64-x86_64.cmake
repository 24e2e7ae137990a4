# Cross-building for 64-bit Windows with Debian's MinGW-w64 compilers (the
# posix flavour, whose libstdc++ has std::thread and std::mutex).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DDUET_WINDOWS_PREFIX=<the cross-built libraries> ...
# scripts/windows.sh passes both and builds the libraries first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and CMake packages come from the MinGW-w64 sysroot and
# the prefix only (everything but SDL2 is linked in).
set(DUET_WINDOWS_PREFIX "" CACHE PATH "Where the cross-built libraries are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUET_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/prefix_libraries.cmake)
duet_libraries_from("${DUET_WINDOWS_PREFIX}")

# Test programs run under Wine (scripts/windows/wine.sh: a quiet Wine with
# the build tree's own prefix).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine.sh)
endif()
