/*
 * Bundles the launcher's menu items and buttons into callable actions. The lambdas hold raw
 * pointers to the launcher and its items and switch lights and hum through Click, so that handlers
 * and check marks stay in step. followLights replaces the lights item's handler outright, while
 * watchLightsAndHum wraps the handler it finds, so a watcher meant to last is added after
 * followLights.
 */
#include "shell/LauncherActions.h"

#include "platform/Application.h"
#include "platform/Menus.h"
#include "shell/Main.h"

#include <QCoreApplication>

namespace {

// Chooses a check-mark item as a click does, when its mark is not already what is asked.
void setChecked(TMenuItem* item, bool on) {
    // Click toggles, so clicking an item already in the wanted state would switch it the wrong
    // way.
    if (item->Checked() != on)
        item->Click();
}

// The item's own handler first, then the watcher.
void callAfterClick(TMenuItem* item, const std::function<void()>& changed) {
    // previous is captured before the assignment replaces OnClick, so several watchers can be
    // chained on one item.
    item->OnClick = [changed, previous = item->OnClick](TObject* sender) {
        if (previous)
            previous(sender);
        changed();
    };
}

}  // namespace

LauncherActions LauncherActionsOf(TMainForm* launcher) {
    TMenuItem* lights = launcher->MenuItem_Simulation_RandomLightSimulation;
    TMenuItem* hum = launcher->MenuItem_Sound_SoundOn;
    TMenuItem* exit = launcher->MenuItem_File_Exit;
    LauncherActions actions;
    actions.showPanel = [launcher](int number) { launcher->BitBtnPanelClick(number); };
    actions.lightsOn = [lights] { return lights->Checked(); };
    actions.setLights = [lights](bool on) { setChecked(lights, on); };
    actions.humOn = [hum] { return hum->Checked(); };
    actions.setHum = [hum](bool on) { setChecked(hum, on); };
    actions.useHumFile = [launcher](const QString& path) {
        // Read when the hum is next switched on; a sound already playing goes on.
        launcher->OpenDialogSoundFile.FileName = path;
    };
    actions.exit = [exit] {
        QMetaObject::invokeMethod(
            qApp, [exit] { Guard([exit] { exit->Click(); }); }, Qt::QueuedConnection);
    };
    actions.minimise = [launcher] { launcher->SetWindowState(TWindowState::wsMinimized); };
    actions.addSimulationItem = [launcher](const QString& name, const QString& caption,
                                           const QString& hint, std::function<void()> click) {
        auto* item = new TMenuItem(launcher);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetHint(hint);
        item->OnClick = [click](TObject*) { click(); };
        launcher->MenuItem_Simulation->Add(item);
    };
    actions.followLights = [lights](std::function<void(bool on)> ask) {
        // Must come before the handler is replaced: this click has to reach the launcher's own
        // handler, which stops the timer.
        setChecked(lights, false);
        // Leaves the mark alone and asks for its opposite: an unmarked item asks for true.
        lights->OnClick = [lights, ask](TObject*) { ask(!lights->Checked()); };
    };
    actions.markLights = [lights](bool on) { lights->SetChecked(on); };
    actions.watchLightsAndHum = [lights, hum](std::function<void()> changed) {
        callAfterClick(lights, changed);
        callAfterClick(hum, changed);
    };
    return actions;
}
