#pragma once

#include "controls/Knob.h"

// A knob's place along its travel as a number: 0 at the top stop, 1 at the bottom stop.
// The knob is placed by the drag step it takes under the hand, so a position asks for the
// pointer height in the track that the drag step turns into that place.

// The pointer height in the track's coordinates for a position: 0 lies in the top zone, 1 in
// the bottom zone, and the heights between are spread evenly over the two.
int KnobPointerHeight(KnobSize size, int baseHeight, float position);

// The position of a knob that stands at knobTop, read back from its place on its track.
float KnobPosition(KnobSize size, int baseTop, int baseHeight, int knobTop);
