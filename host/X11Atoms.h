#pragma once

#include <X11/Xlib.h>

#include <initializer_list>

namespace morvelt::host
{
// A bare X server, such as a virtual display on a build machine, runs no window manager, so the
// atoms that one would have created do not exist; the framework's windows need them. The
// connection must stay open for the life of the process: a server that sees its last client go
// resets itself and forgets the atoms again.
inline void internWindowManagerAtoms (Display* display)
{
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
        XInternAtom (display, name, False);

    XSync (display, False);
}
} // namespace morvelt::host
