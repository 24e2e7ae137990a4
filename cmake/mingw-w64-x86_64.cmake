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
# the prefix only, never from the host; programs (pkg-config, the code
# generators) from the host.
set(DUET_WINDOWS_PREFIX "" CACHE PATH "Where the cross-built libraries are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUET_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${DUET_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DUET_WINDOWS_PREFIX)
  list(APPEND CMAKE_PREFIX_PATH ${DUET_WINDOWS_PREFIX})
  # libsndfile's package asks for mpg123 and lame through find modules of
  # its own, which the library build copies here.
  list(APPEND CMAKE_MODULE_PATH ${DUET_WINDOWS_PREFIX}/lib/cmake/modules)
  # pkg-config reads the prefix's .pc files only, and with their static
  # dependencies (everything but SDL2 is linked in).
  set(ENV{PKG_CONFIG_LIBDIR} ${DUET_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(PKG_CONFIG_ARGN --static CACHE STRING "")
endif()

# Test programs run under Wine (scripts/windows/wine.sh: a quiet Wine with
# the build tree's own prefix).
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine.sh)
endif()
