// How the desktop knows the program: the desktop entry's id (the Wayland app id, which also gives the
// window its icon there) and the window icon X11 shows.
#pragma once

// Sets both for the application; call once the QApplication exists.
void setDesktopIdentity();

// In a Wayland session the program runs on the compositor itself, also where Qt would choose XWayland
// (GNOME), unless the user chose a platform (QT_QPA_PLATFORM); X11 remains the fallback. Call before
// the QApplication exists.
void preferNativeWayland();
