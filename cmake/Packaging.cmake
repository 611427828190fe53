# The Debian package's control data (scripts/package.sh builds the package from `cmake --install`
# with dpkg-deb): written to <build>/debian-control, to which the script adds the architecture, the
# installed size and the library dependencies it finds in the binaries (dpkg-shlibdeps).
set(KL_DEB_PACKAGE kennenlernen)
set(KL_DEB_MAINTAINER "Das Kennenlernen <kennenlernen@example.invalid>")
set(KL_DEB_SECTION misc)
# Packages the program needs beyond the libraries it links (comma-separated): Qt's own German texts
# for its dialogs, loaded at start, and Qt's Wayland platform, to run natively in a Wayland session.
set(KL_DEB_DEPENDS "qt6-translations-l10n, qt6-wayland")
set(KL_DEB_SUMMARY "Fragebogen für ein Partnertreffen mit Auswertung")
# The extended description: lines of at most 80 characters, each starting with a blank.
string(CONCAT KL_DEB_DESCRIPTION
  " Participants of an event enter their details and rate 38 statements one\n"
  " after another; the program scores everyone against everyone and shows the\n"
  " result on screen, on the clipboard, as a CSV table or as PDF match cards.\n"
  " German user interface on an emulated home-computer text screen.")
file(WRITE ${CMAKE_BINARY_DIR}/debian-control
  "Package: ${KL_DEB_PACKAGE}\n"
  "Version: ${PROJECT_VERSION}\n"
  "Section: ${KL_DEB_SECTION}\n"
  "Priority: optional\n"
  "Maintainer: ${KL_DEB_MAINTAINER}\n"
  "Depends: ${KL_DEB_DEPENDS}\n"
  "Description: ${KL_DEB_SUMMARY}\n"
  "${KL_DEB_DESCRIPTION}\n")
