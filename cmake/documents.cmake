# The manual pages and the documents of an installed linedrift.
#
# linedrift-cli(1) is generated at build time by help2man from the program's --help and
# --version, with the hand-written sections of docs/man/linedrift-cli.h2m (exit status, files);
# linedrift(1) is written by hand (its version filled in), since the window takes no command line. Both are installed
# gzipped, as are the changelog beside the copyright file in the documentation folder.
find_program(LINEDRIFT_HELP2MAN help2man REQUIRED)
find_program(LINEDRIFT_GZIP gzip REQUIRED)

set(documents ${PROJECT_BINARY_DIR}/documents)
file(MAKE_DIRECTORY ${documents})

# gzip -n: no name or time stamp inside, so the same text gives the same file.
function(linedrift_gzipped source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${LINEDRIFT_GZIP} -9n --stdout ${source} > ${output}
    DEPENDS ${source})
endfunction()

set(cli_page ${documents}/linedrift-cli.1)
set(cli_sections ${PROJECT_SOURCE_DIR}/docs/man/linedrift-cli.h2m)
add_custom_command(OUTPUT ${cli_page}
  COMMAND ${LINEDRIFT_HELP2MAN} --no-info --no-discard-stderr
          "--name=measure the drift of extended-precision arithmetic on lines"
          --include=${cli_sections} --output=${cli_page} $<TARGET_FILE:linedrift-cli>
  DEPENDS linedrift-cli ${cli_sections}
  VERBATIM)
linedrift_gzipped(${cli_page} ${cli_page}.gz)
linedrift_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog ${documents}/changelog.gz)
set(outputs ${cli_page}.gz ${documents}/changelog.gz)
install(FILES ${cli_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(LINEDRIFT_BUILD_UI)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/linedrift.1.in ${documents}/linedrift.1 @ONLY)
  linedrift_gzipped(${documents}/linedrift.1 ${documents}/linedrift.1.gz)
  list(APPEND outputs ${documents}/linedrift.1.gz)
  install(FILES ${documents}/linedrift.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(linedrift_documents ALL DEPENDS ${outputs})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${documents}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
