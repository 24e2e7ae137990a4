# What the Windows build (a cross-build with MinGW-w64, see
# cmake/mingw-w64-x86_64.cmake and scripts/windows.sh) does differently.

# One self-contained program: the C++ runtime, libgcc and the threads
# library linked in, so that the folder of duet.exe needs nothing but its
# data/ and SDL2.dll, which the engine loads itself when it opens a device.
add_link_options(-static)

# windows.h without its min and max macros, which would break std::min;
# M_PI and its kin, which the C library there shows only when asked.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)

# Test programs list their tests when ctest runs, not while they build, so
# that building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# SDL2.dll goes beside the programs: duet.exe, and the tests that open a
# sound device.
find_file(DUET_SDL2_DLL SDL2.dll PATH_SUFFIXES bin REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/SDL2.dll
  COMMAND ${CMAKE_COMMAND} -E copy ${DUET_SDL2_DLL} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/SDL2.dll
  DEPENDS ${DUET_SDL2_DLL}
  COMMENT "Copying SDL2.dll beside the programs")
add_custom_target(duet_sdl2_dll ALL DEPENDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/SDL2.dll)

# The end-to-end tests drive duet.exe from this machine's side: the X and
# sound servers, xdotool and the tools that check frames and recordings are
# the host's, taken from a Linux build tree (scripts/windows.sh passes
# build/bin). Without one, they are left out.
set(DUET_HOST_TOOLS "" CACHE PATH "bin folder of a Linux build of this project, for the end-to-end tools")
