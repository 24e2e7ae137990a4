# The initial cache (cmake -C) of the libraries' builds: CMake's
# check_type_size reads a size out of the test program it builds, which
# emscripten's .js output does not hold (it answers 9 for every type). The
# sizes on wasm32-emscripten:
foreach(pair LONG:4 LONG_LONG:8 OFF_T:8 INT64_T:8 SSIZE_T:4 SIZE_T:4 WCHAR_T:4 VOIDP:4 INT:4 SHORT:2 FLOAT:4 DOUBLE:8)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 size)
  set(HAVE_SIZEOF_${name} TRUE CACHE INTERNAL "")
  set(SIZEOF_${name} ${size} CACHE INTERNAL "")
endforeach()
