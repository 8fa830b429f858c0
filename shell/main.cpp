#include "BuildSettings.h"
#include "platform/Application.h"
#include "shell/Console.h"
#include "shell/DisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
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
    if (const std::string problem = DisplayProblem(); !problem.empty()) {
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
