/*
 * Probes for a desktop display and sets an X11 window's WM_CLASS. Each function opens its own
 * short-lived connection and keeps nothing between calls. X11 uses an xcb connection held by a
 * unique_ptr that disconnects when it leaves scope. Wayland uses a Unix socket to the compositor
 * held by TUniqueFd.
 */
#include "Platform/X11Display.h"

#include "Platform/UniqueFd.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>

namespace OrvoStore::Platform {
namespace {

// Deleter that disconnects the connection on every return path of the functions using
// TXcbConnection.
struct TXcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using TXcbConnection = std::unique_ptr<xcb_connection_t, TXcbDisconnect>;

// A connection to $DISPLAY, or null when there is none or it failed.
TXcbConnection ConnectX11()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    // Given null, xcb_connect reads DISPLAY itself; the check above only skips the attempt when
    // DISPLAY is unset or empty. xcb reports failure through an error-state connection rather than
    // null, hence the has_error test.
    TXcbConnection connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return nullptr;
    return connection;
}

} // namespace

bool CanOpenX11Display()
{
    return ConnectX11() != nullptr;
}

bool CanOpenWaylandDisplay()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name)
        return false;
    std::string path = name;
    // A relative name such as "wayland-0" is looked up in XDG_RUNTIME_DIR, for example
    // /run/user/1000/wayland-0. An absolute name is used as it is.
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    // sun_path must hold the path and its terminating NUL, so a path of sizeof(sun_path) bytes or
    // more is refused.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    TUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Only whether a compositor accepts the connection is tested; the socket closes when fd leaves
    // scope.
    return fd.Valid() && connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

bool CanOpenDisplay()
{
    return CanOpenX11Display() || CanOpenWaylandDisplay();
}

bool SetX11WindowClass(std::uint32_t window, const std::string& instance, const std::string& className)
{
    TXcbConnection connection = ConnectX11();
    if (!connection)
        return false;
    // WM_CLASS holds the two names, each ended by a NUL.
    std::string value = instance;
    // For ("orvostore", "OrvoStore") this builds "orvostore\0OrvoStore\0", 20 bytes, all of which
    // are sent as the property's length.
    value.push_back('\0');
    value += className;
    value.push_back('\0');
    const xcb_void_cookie_t cookie = xcb_change_property_checked(
        connection.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        static_cast<std::uint32_t>(value.size()), value.data());
    // The checked request makes xcb report a failure such as an unknown window here. The error is
    // allocated by xcb and released with free by the unique_ptr.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection.get(), cookie), &std::free);
    return !error;
}

} // namespace OrvoStore::Platform
