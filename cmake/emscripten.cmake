# Building for the browser: WebAssembly with Debian's emscripten.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DDUET_WEB_PREFIX=<the emcc-built libraries> ...
# scripts/web.sh passes both and builds the libraries first. emscripten's
# own description of the platform does the rest (compilers, the sysroot,
# finding in it only).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Libraries, headers and CMake packages come from the sysroot and the
# prefix only (everything is linked in).
set(DUET_WEB_PREFIX "" CACHE PATH "Where the emcc-built libraries are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DUET_WEB_PREFIX)
include(${CMAKE_CURRENT_LIST_DIR}/prefix_libraries.cmake)
duet_libraries_from("${DUET_WEB_PREFIX}")

# Test programs run in node. Node 18 and later have a fetch of their own,
# which emscripten's loader prefers and which cannot read a file path.
find_program(DUET_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DUET_NODE} --no-experimental-fetch CACHE STRING "" FORCE)

# emcc's link runs its JavaScript optimiser in the machine's node, which
# finds the optimiser's modules (acorn, in /usr/share/nodejs) only when it
# is Debian's own node; one from elsewhere (NodeSource's) is told where.
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
