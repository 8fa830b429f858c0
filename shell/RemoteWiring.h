#pragma once

#include "shell/LauncherActions.h"
#include "shell/StartPlan.h"

#include <QString>

#include <memory>

class RemoteControl;
struct LauncherHooks;

// The remote layer's share of the launcher's actions, for every transport of show control.
LauncherHooks RemoteLauncherHooks(const LauncherActions& launcher);

// Show control as the command line asks for it: listening with --osc, telling every change to
// each --osc-reply, and the core under the browser's sheet with --web. The launcher's actions are
// handed to the remote layer as what it may do, and the launcher's changes are passed on to it.
// Null with a problem line when an address cannot be used; null without one when the plan asks for
// no show control.
std::unique_ptr<RemoteControl> StartRemoteControl(const StartPlan& plan,
                                                  const LauncherActions& launcher,
                                                  QString* problem);
