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

# duet_web_page(TEMPLATE OUTPUT): a page of ours (Duet's, an example's) from
# its template, with what every page does when something goes wrong
# (src/web/page_trouble.js) written in at @PAGE_TROUBLE@, inside its first
# script; the caller's PAGE_* variables fill in the rest.
function(duet_web_page template output)
  set(trouble ${PROJECT_SOURCE_DIR}/src/web/page_trouble.js)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${trouble})
  file(READ ${trouble} PAGE_TROUBLE)
  string(REGEX REPLACE "\n$" "" PAGE_TROUBLE "${PAGE_TROUBLE}")
  configure_file(${template} ${output} @ONLY)
endfunction()
