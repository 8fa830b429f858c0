/*
 * Chooses Qt's platform through the environment and tests whether a local X display accepts
 * connections. DisplayProblem reads the QT_QPA_PLATFORM that PreferXServer may set, so the choice
 * has to come before the probe.
 */
#include "platform/DisplayProbe.h"

#include "platform/FileDescriptor.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Whether an X server listens on a socket path, in the abstract namespace or as a file.
bool socketAccepts(const std::string& path, bool abstract) {
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    // Without a socket nothing can be tested, so the verdict is left to Qt.
    if (!fd)
        return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, which the cleared address already holds.
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.c_str(),
                std::min(path.size(), sizeof(address.sun_path) - 1 - offset));
    // The terminator is not counted, since in an abstract name each byte is significant. For ":0"
    // that is 2 + 1 + 17 = 20.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// True when an X display named like ":0" accepts connections; other names are left to Qt.
bool localDisplayReachable(const char* display) {
    if (display[0] != ':')
        return true;
    // Drops the screen number: ":0.1" gives "0".
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    return socketAccepts(path, true) || socketAccepts(path, false);
}

}  // namespace

void PreferXServer(bool waylandAllowed) {
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", waylandAllowed ? "wayland;xcb" : "xcb", 1);
}

std::string DisplayProblem(const std::string& chosen) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A list such as "wayland;xcb" also skips the X test.
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return {};
    if (!chosen.empty()) {
        if (!localDisplayReachable(chosen.c_str()))
            return "cannot open the display " + chosen + " (-display)";
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display to show the console on (DISPLAY is not set)";
    if (!localDisplayReachable(display))
        return std::string("cannot open the display ") + display;
    return {};
}
