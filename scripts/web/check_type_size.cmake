# Brought into mpg123's project (CMAKE_PROJECT_INCLUDE): its CMake calls
# check_type_size relying on TestBigEndian to have included CheckTypeSize,
# and emscripten's own TestBigEndian.cmake does not.
include(CheckTypeSize)
