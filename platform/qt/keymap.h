// Qt key events in the toolbox's terms: the physical key as a virtual key code (ISO keyboard
// positions: 0 = A, 10 the key left of 1, 50 the key left of Y, 36 Return, 123–126 the arrows), the
// characters the key delivered, and the modifier bits of platform::KeyPress.
#pragma once

#include "platform/platform.h"

#include <QtGlobal>

class QKeyEvent;

namespace platform::qt {

// Converts a key press. The position comes from the X11 key code (nativeScanCode(), evdev + 8); where
// that is 0 (offscreen) it is derived from Qt::Key for a German layout.
KeyPress keyPressFromEvent(const QKeyEvent& event);

// Whether the event is a key press that reaches the toolbox: releases and modifier keys alone are not.
bool keyEventQueues(const QKeyEvent& event);

// The virtual key code of an X11 key code; -1 for a key the toolbox does not number.
int virtualKeyFromX11(quint32 x11KeyCode);

} // namespace platform::qt
