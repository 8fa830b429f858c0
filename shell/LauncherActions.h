#pragma once

#include <QString>
#include <functional>

class TMainForm;

// What the launcher does for the rooms that act on the console beside the user: start-up, the
// stage, the console view and show control. Each action takes the path the user's click takes,
// check marks and the exit question included, so no room presses the launcher's items itself.
struct LauncherActions {
    // Shows a panel (1 to PanelCount) as its button does.
    std::function<void(int number)> showPanel;
    std::function<bool()> lightsOn;
    // Switches the random lights as their menu item does, when not already so.
    std::function<void(bool on)> setLights;
    std::function<bool()> humOn;
    // Switches the hum as its menu item does, when not already so.
    std::function<void(bool on)> setHum;
    // The file the hum plays in this run, not stored.
    std::function<void(const QString& path)> useHumFile;
    // File > Exit, which asks the exit question, once the current event is handled: the
    // question runs a loop of its own.
    std::function<void()> exit;
    // Minimises the launcher.
    std::function<void()> minimise;
    // Adds an item of this run's own at the end of the Simulation menu.
    std::function<void(const QString& name, const QString& caption, const QString& hint,
                       std::function<void()> click)>
        addSimulationItem;
    // While following another console: the launcher's own light show is stopped, choosing its
    // item asks the other console through ask instead, and markLights sets its check mark.
    std::function<void(std::function<void(bool on)> ask)> followLights;
    std::function<void(bool on)> markLights;
    // Calls back after the lights or the hum were switched, by any path.
    std::function<void(std::function<void()> changed)> watchLightsAndHum;
};

// The actions of the launcher, which must outlive every call of them.
LauncherActions LauncherActionsOf(TMainForm* launcher);
