# The Debian package: `cpack -G DEB` in the build folder (scripts/package) makes
# linedrift_<version>_<architecture>.deb of everything `cmake --install` installs, with its
# dependencies read from the shared libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_PACKAGE_NAME linedrift)
set(CPACK_PACKAGE_VENDOR "linedrift maintainers")
set(CPACK_PACKAGE_CONTACT "linedrift maintainers <maintainers@users.noreply.c-seed-1c99a8ba.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure the drift of extended-precision arithmetic on lines")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description, below the summary; CPack indents it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "linedrift measures how far 80-bit extended-precision arithmetic (the x87
long double) drifts when straight lines, and the intersections of pairs of
lines, are computed from the points of a fixed integer grid, to the last bit.

The package holds the window (linedrift) and the command line for terminals
and scripts (linedrift-cli), with text or JSON output.")
include(CPack)
