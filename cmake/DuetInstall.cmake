# The three layers for other programs, laid out as GLFW and SDL2 lay out
# theirs: headers under include/duet/<layer>/, the static libraries in lib/,
# a CMake package in lib/cmake/Duet (find_package(Duet CONFIG) gives
# Duet::kit, Duet::sound and Duet::audio) and a pkg-config module for the
# engine alone (duet-audio), the layer other languages bind to. All of it is
# the Development component; the program is the Runtime one (DuetPackage).
include(CMakePackageConfigHelpers)

set(DUET_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Duet)
set(DUET_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A library of a layer, with its public headers in the layer's folder.
function(duet_install_library target layer)
  install(TARGETS ${target} EXPORT DuetTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/duet/${layer} COMPONENT Development
    # Also for CMake before 3.23, which reads no file sets of an installed target.
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/duet/${layer} ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

duet_install_library(duet_audio audio)
duet_install_library(duet_kit_base kit)
duet_install_library(duet_sound_core sound)
duet_install_library(duet_kit_app kit)
# The layers as consumers link them (a library with what it needs below).
install(TARGETS duet_sound duet_kit EXPORT DuetTargets)

install(EXPORT DuetTargets NAMESPACE Duet:: FILE DuetTargets.cmake
  DESTINATION ${DUET_INSTALL_CMAKEDIR} COMPONENT Development)

# The libraries are static, so a consumer links what they link: the
# pkg-config modules they were built against, found again on the consumer's
# machine by the same names (never by this machine's paths).
set(duet_pkg_module_SNDFILE sndfile)
set(duet_pkg_module_KISSFFT kissfft-float)
set(duet_pkg_module_GLFW glfw3)
set(duet_pkg_module_ALSA alsa)
set(DUET_PKG_MODULES "")
foreach(target duet_audio duet_kit_base duet_sound_core duet_kit_app)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link MATCHES "^PkgConfig::(.+)$")
      set(prefix ${CMAKE_MATCH_1})
      if(NOT DEFINED duet_pkg_module_${prefix})
        message(FATAL_ERROR "${target} links ${link}: name its pkg-config module in ${CMAKE_CURRENT_LIST_FILE}")
      endif()
      list(APPEND DUET_PKG_MODULES "${prefix}=${duet_pkg_module_${prefix}}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES DUET_PKG_MODULES)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/DuetConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/DuetConfig.cmake
  INSTALL_DESTINATION ${DUET_INSTALL_CMAKEDIR})
# 0.x: a minor version may break the interface, as SDL's did before 2.0;
# 0.2 gave the engine's C API its own names (DuetAudio_*, DUET_*).
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/DuetConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/DuetConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/DuetConfigVersion.cmake
  DESTINATION ${DUET_INSTALL_CMAKEDIR} COMPONENT Development)

# The engine's pkg-config module, relocatable: its prefix is found from the
# file's own folder, so `cmake --install --prefix` anywhere gives a working
# module. The C++ runtime is named because C programs link the engine too.
file(RELATIVE_PATH DUET_PC_TO_PREFIX
  /prefix/${DUET_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" DUET_PC_TO_PREFIX "${DUET_PC_TO_PREFIX}")
set(DUET_AUDIO_PC_REQUIRES "sndfile kissfft-float")
if("ALSA=alsa" IN_LIST DUET_PKG_MODULES)
  string(APPEND DUET_AUDIO_PC_REQUIRES " alsa")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/duet-audio.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/duet-audio.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/duet-audio.pc
  DESTINATION ${DUET_INSTALL_PKGCONFIGDIR} COMPONENT Development)
