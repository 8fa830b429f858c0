#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Holds off the desktop's screen saver for its lifetime through the freedesktop screen-saver
// service, where the session already has a message bus; without one it does nothing.
class ScreenSaverInhibitor {
public:
    ScreenSaverInhibitor(const QString& application, const QString& reason);
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Whether a session bus address is set that the call may use. Asking Qt for the session bus
    // without one would start a bus through the X display.
    static bool sessionBusAvailable();

private:
    std::optional<std::uint32_t> m_cookie;
};
