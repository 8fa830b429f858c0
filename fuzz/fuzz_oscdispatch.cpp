// Packets from the network as the show control reads them: the bundle frame, each message as
// liblo decodes it, the address patterns and the values, against the console's addresses.
#include "remote/OscDispatch.h"

#include <cstddef>
#include <cstdint>

namespace {

const OscAddressSpace& consoleAddresses() {
    static const OscAddressSpace space = [] {
        OscAddressSpace s;
        for (int panel = 1; panel <= 6; ++panel) {
            for (const char* lamp : {"YellowLight1", "YellowLight_TopLeft"})
                s.addControl(panel, lamp, OscTargetKind::Lamp);
            s.addControl(panel, "Lever1", OscTargetKind::Lever);
            s.addControl(panel, "SmallKnob1", OscTargetKind::Knob);
            s.addControl(panel, "LargeKnob_Middle", OscTargetKind::Knob);
        }
        s.addControl(3, "SmallSwitch1", OscTargetKind::Switch);
        return s;
    }();
    return space;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OscDispatch dispatch =
        DispatchOscPacket(consoleAddresses(), reinterpret_cast<const char*>(data), size);
    // A refused packet asks for nothing; an accepted one only for targets that exist.
    if (dispatch.fault && !dispatch.groups.empty())
        __builtin_trap();
    for (const OscTimedChanges& group : dispatch.groups) {
        for (const OscChange& change : group.changes) {
            if (change.target < 0 || change.target >= consoleAddresses().size())
                __builtin_trap();
        }
    }
    return 0;
}
