# The English catalog of the texts, which the sources hold in Russian: po/en.po, compiled by
# msgfmt into the build tree's locale folder (where the programs look when run from the build) and
# installed where gettext finds it.
find_program(LINEDRIFT_MSGFMT msgfmt REQUIRED)
set(LINEDRIFT_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
set(linedrift_catalog ${LINEDRIFT_LOCALE_DIR}/en/LC_MESSAGES/linedrift.mo)
add_custom_command(OUTPUT ${linedrift_catalog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LINEDRIFT_LOCALE_DIR}/en/LC_MESSAGES
  COMMAND ${LINEDRIFT_MSGFMT} --check -o ${linedrift_catalog} ${CMAKE_SOURCE_DIR}/po/en.po
  DEPENDS ${CMAKE_SOURCE_DIR}/po/en.po
  COMMENT "Compiling the English catalog")
add_custom_target(linedrift_catalogs ALL DEPENDS ${linedrift_catalog})
install(FILES ${linedrift_catalog} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/en/LC_MESSAGES)

# Every program and test reads the catalog: it is made before the layer that reads it.
add_dependencies(linedrift_platform linedrift_catalogs)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/language.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src PROPERTIES
  COMPILE_DEFINITIONS
  "LINEDRIFT_BUILD_LOCALE_DIR=\"${LINEDRIFT_LOCALE_DIR}\";LINEDRIFT_INSTALL_LOCALE_DIR=\"${CMAKE_INSTALL_FULL_LOCALEDIR}\"")
