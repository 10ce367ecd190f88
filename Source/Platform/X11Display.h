#pragma once
// The desktop's display: whether one can be opened (X11 through $DISPLAY, Wayland through
// $WAYLAND_DISPLAY), and the class of an X11 window (WM_CLASS), by which other programs find it.
// Any thread; each call opens and closes its own connection.
#include <cstdint>
#include <string>

namespace OrvoStore::Platform {

bool CanOpenX11Display();
bool CanOpenWaylandDisplay();
bool CanOpenDisplay();
// Sets WM_CLASS of the window (instance name, class name); false without a display.
bool SetX11WindowClass(std::uint32_t window, const std::string& instance, const std::string& className);

} // namespace OrvoStore::Platform
