#pragma once

#include "shell/Arrangement.h"

#include <QString>
#include <vector>

class QScreen;

// The screens present and the one a run puts its windows on.

// The screens present, the primary one first.
std::vector<ScreenArea> Screens();
// The screen of that name (as xrandr names it), or null.
QScreen* FindScreen(const QString& name);
// The names of the screens present, for a message.
QString ScreenNames();
// The screen a run uses: the one named, else the primary one; null only without any screen.
QScreen* ChosenScreen(const QString& name);
// The area of one screen.
ScreenArea AreaOf(const QScreen* screen);
