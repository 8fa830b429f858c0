#pragma once

#include <string>

// Says in one line why no window can be shown (no DISPLAY, or a local X display that accepts
// no connection), or returns an empty text. Displays Qt reaches otherwise are left to Qt.
// chosen is a display named on the command line (Qt's -display), which stands for DISPLAY.
std::string DisplayProblem(const std::string& chosen = {});

// On a Wayland desktop, where the user chose no platform, runs through the desktop's X server,
// or takes the Wayland desktop first where waylandAllowed. Call before the application exists.
void PreferXServer(bool waylandAllowed);
