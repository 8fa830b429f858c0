/*
 * Builds the remote control from the start plan: each end point is resolved to an address, the
 * control is opened with the panels and the launcher's hooks, and the launcher is then told whom
 * to inform of its changes. Calls run both ways after that, from the control through the hooks and
 * from the launcher through the callbacks registered here. Any address that fails to resolve ends
 * the start before anything is opened.
 */
#include "shell/RemoteWiring.h"

#include "panels/Panels.h"
#include "remote/RemoteControl.h"

#include <QHostInfo>
#include <QPointer>

namespace {

// A literal address, or the first address the name resolves to, IPv4 before IPv6.
std::optional<QHostAddress> resolve(const QString& host) {
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal;
    // This lookup blocks the calling thread until the resolver answers or gives up.
    const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
    for (const QHostAddress& address : found) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    if (!found.isEmpty())
        return found.front();
    return std::nullopt;
}

}  // namespace

std::unique_ptr<RemoteControl> StartRemoteControl(const StartPlan& plan,
                                                  const LauncherActions& launcher,
                                                  QString* problem) {
    // The browser's sheet of controls is a transport of the same core.
    if (!plan.osc && plan.oscReplies.empty() && !plan.oscFollow && !plan.web)
        return nullptr;
    // With --web alone the options stay at their defaults: the control is still made, but nothing
    // here asks it to listen, reply or follow.
    RemoteOptions options;
    if (plan.osc) {
        options.listen = true;
        options.listenPort = plan.osc->port;
        // A port given alone has an empty host, and listenAddress then keeps its default.
        if (!plan.osc->host.isEmpty()) {
            const std::optional<QHostAddress> address = resolve(plan.osc->host);
            if (!address) {
                *problem = QStringLiteral("--osc: no such address '%1'").arg(plan.osc->host);
                return nullptr;
            }
            options.listenAddress = *address;
        }
    }
    // One unresolved host refuses them all, rather than starting with part of the replies.
    for (const NetworkEndpoint& reply : plan.oscReplies) {
        const std::optional<QHostAddress> address = resolve(reply.host);
        if (!address) {
            *problem = QStringLiteral("--osc-reply: no such host '%1'").arg(reply.host);
            return nullptr;
        }
        options.replies.push_back({*address, reply.port});
    }
    if (plan.oscFollow) {
        const std::optional<QHostAddress> address = resolve(plan.oscFollow->host);
        if (!address) {
            *problem = QStringLiteral("--osc-follow: no such host '%1'").arg(plan.oscFollow->host);
            return nullptr;
        }
        options.follow = RemoteAddress{*address, plan.oscFollow->port};
    }
    auto remote =
        std::make_unique<RemoteControl>(options, AllPanels(), RemoteLauncherHooks(launcher));
    // Opened before the launcher learns of it, so a failure destroys the control with no callback
    // left behind; open supplies the problem line.
    if (!remote->open(problem))
        return nullptr;
    if (remote->following()) {
        // The caller owns the control and may destroy it before the launcher, so the callback
        // holds a QPointer, which turns null by itself, and then does nothing.
        launcher.followLights([self = QPointer<RemoteControl>(remote.get())](bool on) {
            if (self)
                self->askLeaderLights(on);
        });
    }
    launcher.watchLightsAndHum([self = QPointer<RemoteControl>(remote.get())] {
        if (self)
            self->launcherChanged();
    });
    return remote;
}

LauncherHooks RemoteLauncherHooks(const LauncherActions& launcher) {
    LauncherHooks hooks;
    // followLights and watchLightsAndHum are not passed on: they are how StartRemoteControl hooks
    // itself into the launcher.
    hooks.showPanel = launcher.showPanel;
    hooks.lightsOn = launcher.lightsOn;
    hooks.setLights = launcher.setLights;
    hooks.humOn = launcher.humOn;
    hooks.setHum = launcher.setHum;
    hooks.markLights = launcher.markLights;
    return hooks;
}
