/*
 * Bundles the toolbox's image, key, mouse and text functions into the callbacks the platform calls
 * for a view.
 */
#include "toolbox/input/view_client.h"

#include "toolbox/events/events.h"
#include "toolbox/input/mouse.h"
#include "toolbox/input/screen_text.h"
#include "toolbox/render/image.h"
#include "toolbox/windows/window.h"

platform::ViewClient t_ViewClient()
{
    platform::ViewClient client;
    client.image = t_ViewImage;
    client.keyDown = [](int view, const platform::KeyPress& key) {
        // Checked before the cast, since view 256 would otherwise become window 0; numbers out of
        // range are dropped silently.
        if (view >= 0 && view < kGraphicWindowCount)
            viewKeyDown(static_cast<std::uint8_t>(view), key);
    };
    client.mouseDown = [](int view, const platform::MousePress& press) {
        if (view >= 0 && view < kGraphicWindowCount)
            viewMouseDown(static_cast<std::uint8_t>(view), press, press.rightButton);
    };
    client.screenText = t_ViewScreenText;
    return client;
}
