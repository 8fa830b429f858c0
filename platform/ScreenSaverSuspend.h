#pragma once

struct xcb_connection_t;

// Holds off the X server's own screen saver, and with it the display's power-saving timer, for
// its lifetime, through the screen-saver extension's suspend. No server-wide setting changes,
// and the server lets go by itself when the program ends in any way. Does nothing where the
// program does not run on X, or the server lacks the extension.
class ScreenSaverSuspend {
public:
    ScreenSaverSuspend();
    ~ScreenSaverSuspend();
    ScreenSaverSuspend(const ScreenSaverSuspend&) = delete;
    ScreenSaverSuspend& operator=(const ScreenSaverSuspend&) = delete;

    // Whether the server holds its saver off for us.
    bool Active() const { return m_connection != nullptr; }

private:
    xcb_connection_t* m_connection = nullptr;
};
