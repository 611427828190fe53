# The Debian package (cpack -G DEB, see scripts/package.sh): the installed tree under /usr, its
# library dependencies found from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kennenlernen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Das Kennenlernen")
set(CPACK_PACKAGE_CONTACT "Das Kennenlernen <kennenlernen@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fragebogen für ein Partnertreffen mit Auswertung")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Participants of an event enter their details and rate 38 statements one after another; the\n"
  "program scores everyone against everyone. German user interface on an emulated home-computer\n"
  "text screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
