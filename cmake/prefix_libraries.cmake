# Included by the toolchain files of a cross-build (mingw-w64-x86_64.cmake,
# emscripten.cmake): libraries, headers and CMake packages from the
# target's sysroot and the prefix of libraries built for it only, never
# from the host; programs (pkg-config, the code generators) from the host.
macro(duet_libraries_from prefix)
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  if(NOT "${prefix}" STREQUAL "")
    list(APPEND CMAKE_PREFIX_PATH ${prefix})
    # libsndfile's package asks for mpg123 and lame through find modules of
    # its own, which the library build copies here.
    list(APPEND CMAKE_MODULE_PATH ${prefix}/lib/cmake/modules)
    # pkg-config reads the prefix's .pc files only, and with their static
    # dependencies.
    set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(PKG_CONFIG_ARGN --static CACHE STRING "")
  endif()
endmacro()
