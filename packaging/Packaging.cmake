# Installation and the Debian package. `cmake --install` puts the programs, the example
# players with their documents, the manual pages, the desktop entry and the document
# MIME type in the usual places; `cpack` (in the build directory) makes the .deb, whose
# dependencies dpkg-shlibdeps finds from the libraries the installed programs link.
include(GNUInstallDirs)

set(TENVARA_EXAMPLES_DESTINATION ${CMAKE_INSTALL_DATADIR}/tenvara/examples)

foreach(tool tenvara-player tenvara-publish tenvara-inspect tenvara-build tenvara-sq)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The examples are generated at build time, so they are looked for at install time.
install(CODE "
  set(EXAMPLES_DIR \"${CMAKE_BINARY_DIR}/examples\")
  set(EXAMPLES_BIN_DIR \"${TENVARA_BIN_DIR}\")
  set(EXAMPLES_DOCUMENT_DESTINATION \"${TENVARA_EXAMPLES_DESTINATION}\")
  set(EXAMPLES_PLAYER_DESTINATION \"${CMAKE_INSTALL_BINDIR}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallExamples.cmake\")
")

file(GLOB TENVARA_MANUAL_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/*.1)
install(FILES ${TENVARA_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tenvara-player.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tenvara.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tenvara)
set(CPACK_PACKAGE_VENDOR Tenvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tenvara developers <tenvara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for interactive 3D documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Plays interactive 3D documents (scenes, behaviours, action lists, scripts, sound) directly or published into a program of their own; with the publisher, the document inspector and builder, the script interpreter and example documents.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The OpenGL driver needs Mesa's drivers; documents name fonts the Liberation families
# stand in for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, fonts-liberation")
# Published players carry their document after the program: never strip them.
set(CPACK_STRIP_FILES OFF)
include(CPack)
