#pragma once

#include "shell/StartPlan.h"

#include <QString>

#include <memory>
#include <string>

class MqttControl;
struct LauncherActions;

// What the broker's options name outside the program, read before any window: the password from
// --mqtt-password-file (its first line) or KELVOR_MQTT_PASSWORD, and the certificate files. One
// line naming the problem, or nothing.
QString ReadMqttSecrets(const StartPlan& plan, std::string* password);

// The console's name when --mqtt-name gives none: the host's name and the display's number, the
// same on every start and different for two consoles on one machine.
QString DefaultMqttName(const QString& display);

// The console on the broker the plan names, connecting in the background; null when the plan
// names none. The launcher's light show and hum are handed to it as what it may do, the light
// show's generator apart from its check mark.
std::unique_ptr<MqttControl> StartMqtt(const StartPlan& plan, const LauncherActions& launcher,
                                       std::string password);
