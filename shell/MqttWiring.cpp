/*
 * Turns the MQTT start options into a running MqttControl. ReadMqttSecrets checks the named files
 * and fetches the password that StartMqtt takes; StartMqtt fills the options, ties the control to
 * the launcher, the panels and the random light timer, and starts it. Without plan.mqtt the first
 * gives an empty password and the second a null pointer. MainForm and the panels must exist before
 * StartMqtt is called.
 */
#include "shell/MqttWiring.h"

#include "mqtt/MqttControl.h"
#include "panels/Panels.h"
#include "platform/Timer.h"
#include "shell/LauncherActions.h"
#include "shell/Main.h"
#include "shell/RemoteWiring.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>

#include <cstdlib>

namespace {

constexpr qint64 PasswordLimit = 4096;

// A file the option names: there, a regular file, readable.
QString fileProblem(const QString& option, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("--%1: '%2' does not exist").arg(option, path);
    if (!info.isFile())
        return QStringLiteral("--%1: '%2' is not a regular file").arg(option, path);
    if (!info.isReadable())
        return QStringLiteral("--%1: '%2' cannot be read").arg(option, path);
    return {};
}

}  // namespace

// Returns the problem as text, empty when all is well. The password is cleared first and set only
// on success, so a failure leaves it empty.
QString ReadMqttSecrets(const StartPlan& plan, std::string* password) {
    password->clear();
    if (!plan.mqtt)
        return {};
    const std::pair<const char*, const QString*> files[] = {
        {"mqtt-ca", &plan.mqttCa}, {"mqtt-cert", &plan.mqttCert}, {"mqtt-key", &plan.mqttKey}};
    for (const auto& [option, path] : files) {
        if (path->isEmpty())
            continue;
        if (const QString problem = fileProblem(QString::fromLatin1(option), *path);
            !problem.isEmpty())
            return problem;
    }
    // A password file takes precedence over the environment variable. An unset variable is no
    // error and leaves the password empty, while a file with an empty first line is refused.
    if (plan.mqttPasswordFile.isEmpty()) {
        if (const char* fromEnvironment = std::getenv("KELVOR_MQTT_PASSWORD"))
            *password = fromEnvironment;
        return {};
    }
    const QString option = QStringLiteral("mqtt-password-file");
    if (const QString problem = fileProblem(option, plan.mqttPasswordFile); !problem.isEmpty())
        return problem;
    QFile file(plan.mqttPasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("--%1: '%2' cannot be read").arg(option, plan.mqttPasswordFile);
    QByteArray line = file.read(PasswordLimit);
    // Only the first line counts, with either kind of line ending: abc, CR, LF, xyz gives abc.
    line = line.left(line.indexOf('\n') < 0 ? line.size() : line.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return QStringLiteral("--%1: '%2' holds no password").arg(option, plan.mqttPasswordFile);
    *password = line.toStdString();
    // Blanked only now, after toStdString has made the caller's copy.
    line.fill('\0');
    return {};
}

// Joins the first label of the host name and the display number: host desk.lan on :1.0 gives
// desk-1. A display without a colon is taken whole, so wayland-0 gives desk-wayland-0.
QString DefaultMqttName(const QString& display) {
    QString name = QSysInfo::machineHostName().section(u'.', 0, 0);
    // ":1.0" and "host:1.0" are display 1.
    const QString number = display.section(u':', -1).section(u'.', 0, 0);
    if (!number.isEmpty())
        name += u'-' + number;
    for (QChar& c : name) {
        const bool good = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
        if (!good)
            c = u'_';
    }
    name = name.left(64);
    // The fallback is reached when host name and display number are both empty.
    return name.isEmpty() ? QStringLiteral("console") : name;
}

std::unique_ptr<MqttControl> StartMqtt(const StartPlan& plan, const LauncherActions& launcher,
                                       std::string password) {
    if (!plan.mqtt)
        return nullptr;
    MqttOptions options;
    MqttConnection& connection = options.connection;
    connection.host = plan.mqtt->host.toStdString();
    connection.port = plan.mqtt->port;
    connection.tls = plan.mqtt->tls;
    connection.user = plan.mqtt->user.toStdString();
    connection.password = std::move(password);
    connection.caFile = plan.mqttCa.toStdString();
    connection.certFile = plan.mqttCert.toStdString();
    connection.keyFile = plan.mqttKey.toStdString();
    QString display = plan.qtDisplay;
    // WAYLAND_DISPLAY is read only when DISPLAY is not set.
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
    const QString name = plan.mqttName.isEmpty() ? DefaultMqttName(display) : plan.mqttName;
    options.name = name.toStdString();
    options.prefix = plan.mqttTopic.toStdString();
    // Unique on the broker for each prefix and name: the same name on two prefixes is two consoles.
    connection.clientId = "kelvor:" + options.prefix + ":" + options.name;
    options.discovery = plan.mqttDiscovery;
    GeneratorHooks generator;
    // These hooks act on the timer itself, so the menu item's check mark stays as it is. MainForm
    // is looked up at each call.
    generator.running = [] { return MainForm->Timer_Random->Enabled(); };
    generator.run = [](bool run) { MainForm->Timer_Random->SetEnabled(run); };
    auto control = std::make_unique<MqttControl>(
        std::move(options), AllPanels(), RemoteLauncherHooks(launcher), std::move(generator));
    // The watcher stays in the menu items' handlers after the control is gone; the QPointer is
    // then null and the call is skipped.
    launcher.watchLightsAndHum([self = QPointer<MqttControl>(control.get())] {
        if (self)
            self->launcherChanged();
    });
    control->start();
    return control;
}
