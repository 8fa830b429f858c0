#include "BuildSettings.h"
#include "platform/Application.h"
#include "shell/Console.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printHelp() {
    std::printf(
        "Usage: kelvor-console [OPTION]...\n"
        "The KELVOR Console Simulator: the six panels of the KELVOR main control console,\n"
        "with lamps, sliders, levers, a switch, a random light show and a looping hum.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "\n"
        "Qt's own options (such as -platform) are accepted as well.\n");
}

// True when an X display named like ":0" accepts connections; other names are left to Qt.
bool localDisplayReachable(const char* display) {
    if (display[0] != ':')
        return true;
    const std::string number(display + 1, std::strcspn(display + 1, "."));
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.c_str(),
                    std::min(path.size(), sizeof(address.sun_path) - 1 - offset));
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool connected =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        ::close(fd);
        if (connected)
            return true;
    }
    return false;
}

// Says in one line why no window can be shown, or returns an empty text.
std::string displayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no display to show the console on (DISPLAY is not set)";
    if (!localDisplayReachable(display))
        return std::string("cannot open the display ") + display;
    return {};
}

}  // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printHelp();
            return 0;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("kelvor-console %s\n", KELVOR_VERSION_STRING);
            return 0;
        }
    }
    // The console places and moves its own windows, which a Wayland desktop does not allow a
    // client to do, so it runs through the desktop's X server unless the user chose otherwise.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::fprintf(stderr, "kelvor-console: %s\n", problem.c_str());
        return 1;
    }

    TApplication::PrepareScaling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvor-console"));
    QApplication::setApplicationVersion(QStringLiteral(KELVOR_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvor-console"));

    TApplication application;
    CreateConsoleForms();
    Application->Run();
    return 0;
}
