#pragma once

#include "panels/PanelRing.h"
#include "platform/Form.h"
#include "remote/TargetTable.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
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
    // While following another console: its light show's state shown on the check mark only.
    std::function<void(bool on)> markLights;
};

// The console as a table of targets: every lamp, lever, switch and knob of the six panels
// under the name its panel's layout gives it, each panel's window, Panel Four's twin circles and
// the launcher's lights and hum. A change takes the path the user's hand takes; a value is read
// back from the control itself.
class ConsoleTargets {
public:
    ConsoleTargets(const PanelRing& panels, LauncherHooks hooks);
    ~ConsoleTargets();
    ConsoleTargets(const ConsoleTargets&) = delete;
    ConsoleTargets& operator=(const ConsoleTargets&) = delete;

    const TargetTable& table() const { return m_table; }
    TPanelFrame* panel(int number) const { return m_panels.at(number - 1); }
    // The target of a control, or -1 for a control without one.
    int targetOf(const TControl* control) const;

    // Calls changed with a control's target whenever it tells of a change, and with -1 when a
    // panel is shown or hidden or a control without a target changes (the circles' dots).
    void watch(std::function<void(int target)> changed);

private:
    void addFixedTargets();
    void addPanelControls(int number, TPanelFrame* panel);
    void addControl(int number, TComponent* component);
    void showPanel(int number, bool show);

    PanelRing m_panels;
    TFormPanel4* m_panelFour = nullptr;
    LauncherHooks m_hooks;
    TargetTable m_table;
    std::unordered_map<const TControl*, int> m_targetByControl;
    std::vector<TControlWatch> m_watches;
    std::vector<std::shared_ptr<std::function<void(int)>>> m_watchers;
};
