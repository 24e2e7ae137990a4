# Read by cpack before it makes the .deb (CPACK_PROJECT_CONFIG_FILE, from
# a file that sets DUET_PROGRAM and DUET_DEPENDS_WORK first): the package's
# Depends, each package named once.
#
# dpkg-shlibdeps gives the packages of the libraries the program links, at
# the versions their symbols need; debian/shlibs.local raises libsndfile1's
# to 1.1.0, the first that reads MP3, which no symbol shows. (CPack's own
# dpkg-shlibdeps run would append its list to the one given, and name
# libsndfile1 twice.) The libraries loaded by file name at run time, which
# no tool can see, are added: SDL2 (the engine, when the first device
# opens; 2.24 for SDL_GetDefaultAudioInfo and SDL_ResetHint) and
# libGL.so.1 (GLFW, for GLX).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(REMOVE_RECURSE "${DUET_DEPENDS_WORK}")
file(WRITE "${DUET_DEPENDS_WORK}/debian/control" "")
file(WRITE "${DUET_DEPENDS_WORK}/debian/shlibs.local" "libsndfile 1 libsndfile1 (>= 1.1.0)\n")
execute_process(COMMAND dpkg-shlibdeps -O "${DUET_PROGRAM}"
  WORKING_DIRECTORY "${DUET_DEPENDS_WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE complaints OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${DUET_DEPENDS_WORK}")
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps on ${DUET_PROGRAM} failed (${status}):\n${complaints}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${found}")
# Each unless the program links it already (where GLVND's libOpenGL is not
# installed, as for an arm64 build here, it links libGL.so.1 itself).
foreach(loaded "libsdl2-2.0-0 (>= 2.24.0)" "libgl1")
  string(REGEX REPLACE " .*" "" name "${loaded}")
  if(NOT depends MATCHES "(^|, )${name}( |,|$)")
    string(APPEND depends ", ${loaded}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
