#pragma once

#include "shell/StartPlan.h"

#include <QStringList>

// The plan for a desktop whose window system places the windows itself (Wayland): the panels
// open where it puts them. `ineffective` names the options given that cannot act there.
// --remember is left out: the places such a desktop reports are not the panels' own, and saved
// they would overwrite the true ones. --arrange saved still chooses which panels open.
StartPlan ForWindowSystemPlacement(StartPlan plan, QStringList* ineffective);
