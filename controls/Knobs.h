#pragma once

// The slider unit: the short and the long track, their knobs, and the knobs' drag step.
#include "controls/Knob.h"
#include "controls/LargeBase.h"
#include "controls/LargeKnob.h"
#include "controls/SmallBase.h"
#include "controls/SmallKnob.h"
