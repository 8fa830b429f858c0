#pragma once

#include "remote/OscFault.h"

#include <string>
#include <unordered_map>
#include <vector>

enum class OscTargetKind {
    Lamp,
    Lever,
    Switch,
    Knob,
    PanelShow,
    Lights,
    Circles,
    Hum,
    Lamps,
    State,
};

// One address the console answers to.
struct OscTarget {
    std::string address;
    OscTargetKind kind;
    int panel = 0;  // 1 to 6 for a panel's controls and its show address
};

// Every address of the console under /kelvor: the launcher's and each panel's fixed addresses,
// and the panels' controls as they are added. Looks up addresses and OSC address patterns.
class OscAddressSpace {
public:
    OscAddressSpace();

    // Adds /kelvor/panel/N/NAME; returns its index.
    int addControl(int panel, const std::string& name, OscTargetKind kind);

    int size() const { return static_cast<int>(m_targets.size()); }
    const OscTarget& target(int index) const { return m_targets.at(index); }
    // The index of an exact address, or -1.
    int find(const std::string& address) const;

    // Every target an address or a pattern names, in the order they were added. When there is
    // none, fault says why: an unknown address, a panel number outside 1 to 6, or a panel
    // without such a control.
    std::vector<int> resolve(const std::string& address, OscFault* fault) const;

    static constexpr int Panels = 6;

private:
    int add(OscTarget target);
    std::vector<int> match(const std::string& pattern) const;
    OscFault whyNothing(const std::string& address) const;

    std::vector<OscTarget> m_targets;
    std::vector<std::vector<std::string>> m_parts;
    std::unordered_map<std::string, int> m_byAddress;
};

// The twin circles' modes as the menu orders them, spelt for OSC: "cw,cw", "ccw,ccw", "cw,ccw",
// "ccw,cw", "off". A name of none of them gives -1.
int CirclesModeFromName(const std::string& name);
const char* CirclesModeName(int mode);
