# What the browser build (WebAssembly with Debian's emscripten, see
# cmake/emscripten.cmake and scripts/web.sh) does differently.

# GLFW is emscripten's own, written in JavaScript over the page's canvas;
# OpenGL is WebGL 1 (OpenGL ES 2), which the kit draws through shaders. The
# names are the desktop's, so that the targets link the same.
add_library(PkgConfig::GLFW INTERFACE IMPORTED)
target_link_options(PkgConfig::GLFW INTERFACE -sUSE_GLFW=3)
add_library(OpenGL::GL INTERFACE IMPORTED)

# WebAssembly's 128-bit vectors, which every browser of the last years runs
# (Chrome 91, Firefox 89, Safari 16.4): the mixer's SSE2 table is built on
# them (audio/mixer/kernels/kernel_sets.h), and the compiler may use them
# anywhere.
add_compile_options(-msimd128)

# Every program may grow its memory (a sample decoded whole, a test's
# scenes); the page has no threads, so none is built for.
add_link_options(-sALLOW_MEMORY_GROWTH=1)

# Test programs list their tests when ctest runs, not while they build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
