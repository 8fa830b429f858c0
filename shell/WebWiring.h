#pragma once

#include "shell/StartPlan.h"

#include <QString>

#include <memory>

class RemoteControl;
class WebConsole;
class WebServer;

// The operator's browser tab as the command line asks for it with --web: the server, its
// token, and the live console it serves. Prints the address to open once it listens.
class WebWiring {
public:
    WebWiring();
    ~WebWiring();
    WebWiring(const WebWiring&) = delete;
    WebWiring& operator=(const WebWiring&) = delete;

    // Starts serving when the plan asks for it; call when the seven forms exist. The sheet of
    // controls goes through show control's core. False with one problem line when the token
    // file, the address or the port cannot be used.
    bool Start(const StartPlan& plan, RemoteControl* remote, QString* problem);

    // The address to open, token included, for a server listening on host and port.
    static QString PageAddress(const QString& host, quint16 port, const QByteArray& token);

private:
    std::unique_ptr<WebServer> m_server;
    std::unique_ptr<WebConsole> m_console;
};
