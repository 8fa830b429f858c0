#pragma once

#include "remote/OscAddressSpace.h"
#include "remote/OscDispatch.h"
#include "remote/OscWriter.h"

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class TComponent;
class TControl;
class TFormPanel4;
class TPanelFrame;

// What the launcher does for the remote layer, which lies below it: show a panel as its button
// does, and switch the random lights and the hum as their menu items do, check marks included.
struct LauncherHooks {
    std::function<void(int panel)> showPanel;
    std::function<bool()> lightsOn;
    std::function<void(bool on)> setLights;
    std::function<bool()> humOn;
    std::function<void(bool on)> setHum;
};

// The console behind its OSC addresses: every lamp, lever, switch and knob of the six panels
// under the name its panel's layout gives it, each panel's window, Panel Four's twin circles and
// the launcher's lights and hum. A change takes the path the user's hand takes; a value is read
// back from the control itself.
class ConsoleTargets {
public:
    ConsoleTargets(const std::array<TPanelFrame*, 6>& panels, LauncherHooks hooks);

    const OscAddressSpace& space() const { return m_space; }
    TPanelFrame* panel(int number) const { return m_panels.at(number - 1); }

    void apply(const OscChange& change);
    // The message that sets a target to what it shows now; nothing for the lamps-at-once and
    // state addresses, and for a lever that points nowhere.
    std::optional<OscOutgoing> read(int target) const;
    // The target of a control, or -1 for a control without an address.
    int targetOf(const TControl* control) const;
    // Every target with a value, in the order of a state answer.
    const std::vector<int>& stateTargets() const { return m_stateTargets; }

private:
    void addPanelControls(int number, TPanelFrame* panel);
    void applyToControl(TComponent* control, const OscChange& change);
    void applyCircles(int mode);
    void showPanel(int number, bool show);
    int circlesMode() const;

    std::array<TPanelFrame*, 6> m_panels;
    TFormPanel4* m_panelFour = nullptr;
    LauncherHooks m_hooks;
    OscAddressSpace m_space;
    std::vector<TComponent*> m_controls;  // by target; null for targets that are no control
    std::unordered_map<const TControl*, int> m_targetByControl;
    std::vector<int> m_stateTargets;
};
