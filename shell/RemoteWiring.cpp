#include "shell/RemoteWiring.h"

#include "panels/Panels.h"
#include "platform/Menus.h"
#include "remote/RemoteControl.h"
#include "shell/Main.h"

#include <QHostInfo>
#include <QPointer>

namespace {

// A literal address, or the first address the name resolves to, IPv4 before IPv6.
std::optional<QHostAddress> resolve(const QString& host) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal;
    const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
    for (const QHostAddress& address : found) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    if (!found.isEmpty())
        return found.front();
    return std::nullopt;
}

// Chooses a check-mark item as a click does, when its mark is not already what is asked.
void setChecked(TMenuItem* item, bool on) {
    if (item->Checked() != on)
        item->Click();
}

// The item's own handler first, then the remote layer hears of the change.
void tellAfterClick(TMenuItem* item, RemoteControl* remote) {
    QPointer<RemoteControl> self(remote);
    item->OnClick = [self, previous = item->OnClick](TObject* sender) {
        if (previous)
            previous(sender);
        if (self)
            self->launcherChanged();
    };
}

LauncherHooks launcherHooks() {
    LauncherHooks hooks;
    hooks.showPanel = [](int number) { MainForm->BitBtnPanelClick(number); };
    hooks.lightsOn = [] { return MainForm->MenuItem_Simulation_RandomLightSimulation->Checked(); };
    hooks.setLights = [](bool on) {
        setChecked(MainForm->MenuItem_Simulation_RandomLightSimulation, on);
    };
    hooks.humOn = [] { return MainForm->MenuItem_Sound_SoundOn->Checked(); };
    hooks.setHum = [](bool on) { setChecked(MainForm->MenuItem_Sound_SoundOn, on); };
    return hooks;
}

}  // namespace

std::unique_ptr<RemoteControl> StartRemoteControl(const StartPlan& plan, QString* problem) {
    if (!plan.osc && plan.oscReplies.empty())
        return nullptr;
    RemoteOptions options;
    if (plan.osc) {
        options.listen = true;
        options.listenPort = plan.osc->port;
        if (!plan.osc->host.isEmpty()) {
            const std::optional<QHostAddress> address = resolve(plan.osc->host);
            if (!address) {
                *problem = QStringLiteral("--osc: no such address '%1'").arg(plan.osc->host);
                return nullptr;
            }
            options.listenAddress = *address;
        }
    }
    for (const NetworkEndpoint& reply : plan.oscReplies) {
        const std::optional<QHostAddress> address = resolve(reply.host);
        if (!address) {
            *problem = QStringLiteral("--osc-reply: no such host '%1'").arg(reply.host);
            return nullptr;
        }
        options.replies.push_back({*address, reply.port});
    }
    auto remote = std::make_unique<RemoteControl>(options, AllPanels(), launcherHooks());
    if (!remote->open(problem))
        return nullptr;
    tellAfterClick(MainForm->MenuItem_Simulation_RandomLightSimulation, remote.get());
    tellAfterClick(MainForm->MenuItem_Sound_SoundOn, remote.get());
    return remote;
}
