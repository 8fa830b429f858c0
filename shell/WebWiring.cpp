/*
 * Serves the console to a browser when the plan asks for it. Start settles the token and the
 * address, listens, and only then builds the console that new sockets are handed to, so a failure
 * on the way leaves both members empty. With remote control present, its sheet of targets is
 * served too and its changes are passed on. Last, the address to open is printed.
 */
#include "shell/WebWiring.h"

#include "panels/Panels.h"
#include "remote/RemoteControl.h"
#include "web/WebAccess.h"
#include "web/WebConsole.h"
#include "web/WebServer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>
#include <cstdio>

// Defined here, where the server and console types are complete, as the unique_ptr members need.
WebWiring::WebWiring() = default;

WebWiring::~WebWiring() {
    // The server's sockets go first: the console hands nothing to a closed server.
    m_server.reset();
    m_console.reset();
}

QString WebWiring::PageAddress(const QString& host, quint16 port, const QByteArray& token) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(token));
    return url.toString(QUrl::FullyEncoded);
}

bool WebWiring::Start(const StartPlan& plan, RemoteControl* remote, QString* problem) {
    if (!plan.web)
        return true;
    // An empty file name means a new token for each start; a kept one comes from the file, and a
    // failure there ends the start.
    QByteArray token;
    if (plan.webTokenFile.isEmpty()) {
        token = WebAccess::NewToken();
    } else {
        const std::optional<QByteArray> kept = WebAccess::TokenFromFile(plan.webTokenFile, problem);
        if (!kept)
            return false;
        token = *kept;
    }
    // No address: the loopback interface, IPv4 and, where the system has it, IPv6.
    const bool loopback = plan.web->host.isEmpty();
    QHostAddress address(QHostAddress::LocalHost);
    if (!loopback && !address.setAddress(plan.web->host)) {
        *problem = QStringLiteral("--web: no such address '%1'").arg(plan.web->host);
        return false;
    }
    // Qt's server warns of each refused socket: a stranger could fill the log with them.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver.warning=false"));
    // Held locally until the callback is set; an early return closes it again.
    auto server = std::make_unique<WebServer>(token);
    if (!server->Listen(address, plan.web->port, problem))
        return false;
    if (loopback) {
        QString ignored;
        // Uses the port the first Listen got, so one printed port serves both; a failure here is
        // ignored, as IPv4 already listens.
        server->Listen(QHostAddress::LocalHostIPv6, server->Port(), &ignored);
    }
    m_console = std::make_unique<WebConsole>(AllPanels(), server->Limits().sockets);
    if (remote) {
        m_console->ServeSheet(remote->targets().table(), remote->core());
        // The listener stays with remote, which may outlive the console, so it checks a QPointer
        // first.
        remote->listen([console = QPointer<WebConsole>(m_console.get())](
                           const std::vector<TargetReading>& changed) {
            if (console)
                console->SheetChanged(changed);
        });
    }
    // A plain pointer is enough here, since the destructor drops the server before the console.
    server->OnSocket = [console = m_console.get()](std::unique_ptr<QWebSocket> socket) {
        console->AddClient(std::move(socket));
    };
    m_server = std::move(server);
    // An address for every interface: the page is opened under the machine's name.
    QString host = loopback ? address.toString() : plan.web->host;
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        host = QHostInfo::localHostName();
    std::printf("kelvor-console: the console in a browser: %s\n",
                qPrintable(PageAddress(host, m_server->Port(), token)));
    // Output to a pipe or file is buffered, and the address would otherwise not appear while the
    // message loop runs.
    std::fflush(stdout);
    return true;
}
