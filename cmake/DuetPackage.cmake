# The program as users install it (the Runtime component) and the packages
# made from it: a .deb on Linux, a .zip from the Windows build.
#
# The program finds its samples in the folder `data` beside the real
# executable (through links), so both stay together in a folder of their
# own: lib/duet/ with a link bin/duet on the PATH, or the zip's top folder.
if(WIN32)
  set(DUET_INSTALL_PROGRAMDIR . CACHE STRING "Folder of the program and its data, under the prefix")
else()
  set(DUET_INSTALL_PROGRAMDIR lib/duet CACHE STRING "Folder of the program and its data, under the prefix")
endif()

install(TARGETS duet RUNTIME DESTINATION ${DUET_INSTALL_PROGRAMDIR} COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${DUET_INSTALL_PROGRAMDIR}/data COMPONENT Runtime)

if(WIN32)
  # SDL2.dll, which the engine loads from the program's folder when the
  # first device opens (found by cmake/windows.cmake).
  if(NOT DUET_SDL2_DLL)
    message(FATAL_ERROR "The Windows program needs SDL2.dll beside it: DUET_SDL2_DLL is not set")
  endif()
  install(FILES ${DUET_SDL2_DLL} DESTINATION . COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION . COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/kit/ofBitmapFontTable.OFL.txt
    DESTINATION . RENAME FONT-LICENCE.txt COMPONENT Runtime)
else()
  # A relative link, so that it points into the same tree wherever the tree
  # is unpacked (a DESTDIR, a package's staging folder, dpkg -x).
  file(RELATIVE_PATH duet_link_target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${DUET_INSTALL_PROGRAMDIR}/duet)
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    message(STATUS \"Installing: \${bindir}/duet -> ${duet_link_target}\")
    file(CREATE_LINK \"${duet_link_target}\" \"\${bindir}/duet\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bindir}/duet\")"
    COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/duet.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/duet.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/kit/ofBitmapFontTable.OFL.txt
    DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME font-licence COMPONENT Runtime)
endif()

set(CPACK_PACKAGE_NAME duet)
set(CPACK_PACKAGE_VENDOR "Duet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Two sound samples in one window, played with the mouse")
set(CPACK_PACKAGE_CONTACT "Duet maintainers <maintainers@users.noreply.c-seed-595d71ab.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION "One window split by a vertical line: the left half plays a looping\n\
WAV sample, the right half an MP3 sample that overlaps itself. A press\n\
sets the half's volume from its height and its speed from its position\n\
across the half.")
set(CPACK_STRIP_FILES ON)
# The packages hold the program alone; the libraries and headers are for
# `cmake --install` (README: "Use the kit in your own program").
set(CPACK_COMPONENTS_ALL Runtime)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  # One folder, as the zip unpacks it, not its files loose in the user's.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME duet-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # CPack asks this machine's dpkg for the architecture, which in a cross
  # tree is the build machine's, not the program's.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  # Depends: made when cpack runs, from the program as built
  # (cmake/DuetDebDepends.cmake says how).
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/DuetDebDepends.cmake CONTENT
    "set(DUET_PROGRAM \"$<TARGET_FILE:duet>\")\n\
set(DUET_DEPENDS_WORK \"${CMAKE_BINARY_DIR}/deb-depends\")\n\
include(\"${PROJECT_SOURCE_DIR}/cmake/DuetDebDepends.cmake\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/DuetDebDepends.cmake)

  # What Debian asks of every package: its copyright, its changelog, and a
  # manual page for the command it puts on the PATH (the last two
  # compressed as gzip -9n makes them, with no name or time inside).
  set(docs ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${docs}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog ${docs}/changelog @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/duet.1 ${docs}/duet.1 @ONLY)
  add_custom_command(OUTPUT ${docs}/changelog.gz ${docs}/duet.1.gz
    COMMAND gzip -9nkf ${docs}/changelog ${docs}/duet.1
    DEPENDS ${docs}/changelog ${docs}/duet.1 VERBATIM)
  add_custom_target(duet_package_docs DEPENDS ${docs}/changelog.gz ${docs}/duet.1.gz)
  # Built with the program, so that an install after any build of it works.
  add_dependencies(duet duet_package_docs)
  install(FILES ${docs}/copyright ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
  install(FILES ${docs}/duet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
endif()

include(CPack)
cpack_add_component(Runtime DISPLAY_NAME "Duet" REQUIRED)
cpack_add_component(Development DISPLAY_NAME "Libraries and headers")
