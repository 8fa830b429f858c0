#pragma once

#include <array>

class TPanelFrame;

// How many panels the console has, and the panels as one ring, Panel One first: the order the
// panels' own arrows, the launcher's buttons and the rooms above the panels walk.
inline constexpr int PanelCount = 6;
using PanelRing = std::array<TPanelFrame*, PanelCount>;

// The six global panel objects, Panel One first.
PanelRing AllPanels();
// The panel with the given number, 1 to PanelCount, or null for any other number.
TPanelFrame* PanelByNumber(int number);
