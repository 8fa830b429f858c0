#include "remote/KnobTravel.h"

#include <algorithm>
#include <cmath>

namespace {

// The last height of the top zone and the first of the bottom zone, as the drag step has them.
constexpr int TopZone = 8;

int bottomZone(KnobSize size, int baseHeight) {
    return baseHeight - (size == KnobSize::Large ? 30 : 16) + 1;
}

}  // namespace

int KnobPointerHeight(KnobSize size, int baseHeight, float position) {
    const int span = bottomZone(size, baseHeight) - TopZone;
    return TopZone + static_cast<int>(std::lround(std::clamp(position, 0.0f, 1.0f) * span));
}

float KnobPosition(KnobSize size, int baseTop, int baseHeight, int knobTop) {
    const KnobStep top = KnobDragStep(size, TopZone, 0, baseTop, baseHeight);
    const KnobStep bottom =
        KnobDragStep(size, bottomZone(size, baseHeight), 0, baseTop, baseHeight);
    if (knobTop <= top.top)
        return 0;
    if (knobTop >= bottom.top)
        return 1;
    // Between the stops the pointer stands 7 pixels below the knob's top edge.
    const int pointer = knobTop - baseTop + 7;
    const int span = bottomZone(size, baseHeight) - TopZone;
    return std::clamp(static_cast<float>(pointer - TopZone) / span, 0.0f, 1.0f);
}
