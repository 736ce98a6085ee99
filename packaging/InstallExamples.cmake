# Runs at install time: installs every example the build generated, each document
# <build>/examples/NAME/NAME.drvl with its published player <bin>/tenvara-NAME, so that a
# new example directory is installed without a change here. Expects EXAMPLES_DIR,
# EXAMPLES_BIN_DIR, EXAMPLES_DOCUMENT_DESTINATION and EXAMPLES_PLAYER_DESTINATION
# (the last two relative to the installation prefix).
file(GLOB documents "${EXAMPLES_DIR}/*/*.drvl")
list(SORT documents)
foreach(document ${documents})
  get_filename_component(name "${document}" NAME_WE)
  file(INSTALL "${document}"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/${EXAMPLES_DOCUMENT_DESTINATION}")
  set(player "${EXAMPLES_BIN_DIR}/tenvara-${name}")
  if(EXISTS "${player}")
    # A published player carries its document after the program: it is copied as it is,
    # never stripped.
    file(INSTALL "${player}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${EXAMPLES_PLAYER_DESTINATION}"
         USE_SOURCE_PERMISSIONS)
  endif()
endforeach()
