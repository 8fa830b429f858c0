// Packets from the network as show control reads them: the bundle frame, each message as
// liblo decodes it, the address patterns and the values, against the console's addresses.
#include "remote/OscTranslate.h"

#include <cstddef>
#include <cstdint>

namespace {

const OscAddresses& consoleAddresses() {
    static const TargetTable table = [] {
        TargetTable t;
        // Two mode names are enough to reach both ends of the name rule.
        auto circlesModes = [](std::string_view name) -> std::optional<int> {
            if (name == "off")
                return 4;
            return name == "cw,cw" ? std::optional<int>(0) : std::nullopt;
        };
        for (RemoteTarget target : ConsoleFixedTargets(PanelCount, circlesModes))
            t.add(std::move(target));
        auto add = [&](int panel, const char* name, TargetKind kind) {
            t.add(NamedTarget(PanelTargetName(panel, name), kind, panel));
        };
        for (int panel = 1; panel <= 6; ++panel) {
            for (const char* lamp : {"YellowLight1", "YellowLight_TopLeft"})
                add(panel, lamp, TargetKind::Lamp);
            add(panel, "Lever1", TargetKind::Lever);
            add(panel, "SmallKnob1", TargetKind::Knob);
            add(panel, "LargeKnob_Middle", TargetKind::Knob);
        }
        add(3, "SmallSwitch1", TargetKind::Switch);
        return t;
    }();
    static const OscAddresses addresses(table);
    return addresses;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OscRequests requests =
        TranslateOscPacket(consoleAddresses(), reinterpret_cast<const char*>(data), size);
    // A refused packet asks for nothing; an accepted one only for targets that exist.
    if (requests.fault && !requests.groups.empty())
        __builtin_trap();
    for (const OscTimedChanges& group : requests.groups) {
        for (const TargetChange& change : group.changes) {
            if (change.target < 0 || change.target >= consoleAddresses().table().size())
                __builtin_trap();
        }
    }
    return 0;
}
