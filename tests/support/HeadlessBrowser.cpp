/*
 * Starts Chromium as a child process, reads the address of its DevTools socket from the error
 * output and then exchanges JSON messages over that WebSocket. Each action on a tab goes through
 * Call, which numbers a command, sends it and runs the event loop until the reply with that number
 * is in m_answers. Start has to succeed before a tab is opened, and the session that OpenTab
 * returns is what the other tab methods need to reach that tab. Because the waits process events,
 * a QCoreApplication must exist, and handlers of the test may run in the middle of a call.
 */
#include "tests/support/HeadlessBrowser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

// Files each reply under the number of its command. DevTools also sends events, which carry no id;
// they are dropped here.
HeadlessBrowser::HeadlessBrowser() {
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains(QLatin1String("id")))
            m_answers[message.value(QLatin1String("id")).toInt()] = message;
    });
}

// The process has to be gone when this body ends: m_profile is declared after m_process and so is
// deleted before it, and a running browser would still be using that folder. A browser that does
// not leave by itself within five seconds is killed.
HeadlessBrowser::~HeadlessBrowser() {
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        // Call stops waiting when the socket drops, so a browser that closes without replying does
        // not cost the whole three seconds.
        Call(QStringLiteral("Browser.close"), {}, {}, 3000);
        m_socket.close();
    }
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString HeadlessBrowser::Executable() {
    // The names are tried in this order and the first one found on the PATH wins.
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool HeadlessBrowser::Start(QString* error) {
    const QString executable = Executable();
    if (executable.isEmpty()) {
        *error = QStringLiteral("no chromium");
        return false;
    }
    // Port 0 lets Chromium choose a free port, which is why the address has to be read from its
    // output below.
    QStringList arguments{
        QStringLiteral("--headless=new"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--remote-debugging-port=0"),
        QStringLiteral("--remote-allow-origins=*"),
        QStringLiteral("--user-data-dir=") + m_profile.path(),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1"),
        QStringLiteral("about:blank")};
    // Chromium's sandbox refuses to run as root.
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    // With both variables gone the browser finds no X or Wayland display, whatever session the
    // test runs in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(executable, arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("chromium did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
    QString said;
    // One budget of 30 seconds covers both the wait for the address and the connection to it.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        m_process.waitForReadyRead(100);
        said += QString::fromLocal8Bit(m_process.readAllStandardError());
        const QRegularExpressionMatch match = listening.match(said);
        if (match.hasMatch()) {
            m_socket.open(QUrl(match.captured(1)));
            // open() only begins the connection; it completes while events are processed here.
            while (m_socket.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            if (m_socket.state() == QAbstractSocket::ConnectedState)
                return true;
            // The address was known but the connection did not come in time, so this ends in the
            // same error as a missing address.
            break;
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    *error = QStringLiteral("chromium's DevTools did not answer: ") + said.right(2000);
    return false;
}

// Numbers are not reused, so replies may come in any order, and a call made by a handler while
// another one waits still finds its own. The first command has id 1: its reply is stored as
// m_answers[1], taken out below and erased.
QJsonObject HeadlessBrowser::Call(const QString& method, const QJsonObject& params,
                                  const QString& session, int timeoutMs) {
    const int id = m_nextId++;
    QJsonObject command{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!session.isEmpty())
        command.insert(QStringLiteral("sessionId"), session);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    QDeadlineTimer deadline(timeoutMs);
    while (!m_answers.count(id) && !deadline.hasExpired() &&
           m_socket.state() == QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A reply that arrives after its timeout stays in the map under a number no later call looks
    // for, so it cannot pass for another command's answer.
    const auto found = m_answers.find(id);
    if (found == m_answers.end())
        return {{QStringLiteral("error"), QStringLiteral("no answer to ") + method}};
    const QJsonObject answer = found->second;
    m_answers.erase(found);
    // DevTools reports an error as an object, while a missing answer gives a plain string; callers
    // should test for the key and not rely on the type.
    if (answer.contains(QLatin1String("error")))
        return {{QStringLiteral("error"), answer.value(QLatin1String("error"))}};
    return answer.value(QLatin1String("result")).toObject();
}

QString HeadlessBrowser::OpenTab(const QString& url, QSize viewport, bool mobile) {
    const QString context = Call(QStringLiteral("Target.createBrowserContext"))
                                .value(QLatin1String("browserContextId"))
                                .toString();
    const QString target = Call(QStringLiteral("Target.createTarget"),
                                {{QStringLiteral("url"), QStringLiteral("about:blank")},
                                 {QStringLiteral("browserContextId"), context}})
                               .value(QLatin1String("targetId"))
                               .toString();
    // With flatten, the tab's messages use the same socket and are told apart by the sessionId
    // that Call adds.
    const QString session =
        Call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
            .value(QLatin1String("sessionId"))
            .toString();
    // A failed call returns an object without the wanted key, which reads as an empty string, so a
    // failed attach ends here.
    if (session.isEmpty())
        return {};
    // Set while the tab is still blank, so that the page is laid out at this size from its first
    // load. A scale factor of 1 keeps one image pixel for each CSS pixel.
    Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{QStringLiteral("width"), viewport.width()},
          {QStringLiteral("height"), viewport.height()},
          {QStringLiteral("deviceScaleFactor"), 1},
          {QStringLiteral("mobile"), mobile}},
         session);
    if (mobile) {
        Call(QStringLiteral("Emulation.setTouchEmulationEnabled"),
             {{QStringLiteral("enabled"), true}, {QStringLiteral("maxTouchPoints"), 1}}, session);
    }
    Call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, session);
    QDeadlineTimer deadline(10000);
    // The blank page also reports "complete", so the address is checked too. After the deadline
    // the session is returned all the same: a non-empty result means that the tab exists, not that
    // the page has finished loading.
    while (!deadline.hasExpired()) {
        const QJsonValue state = Evaluate(session, QStringLiteral("document.readyState"));
        if (state.toString() == u"complete" &&
            Evaluate(session, QStringLiteral("location.href")).toString() != u"about:blank")
            return session;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return session;
}

void HeadlessBrowser::CloseTab(const QString& session) {
    Call(QStringLiteral("Page.close"), {}, session, 3000);
}

// Call removes the outer "result", but the protocol wraps the value once more: for 1 + 1 what is
// left is {"result": {"type": "number", "value": 2}}. If the command fails, both lookups miss and
// the value is undefined.
QJsonValue HeadlessBrowser::Evaluate(const QString& session, const QString& expression) {
    const QJsonObject result = Call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("returnByValue"), true},
                                     {QStringLiteral("awaitPromise"), true}},
                                    session);
    return result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

// A click takes two calls, mousePressed and mouseReleased, both with clickCount 1. The buttons
// argument is a bit mask of those held down, 1 for left and 2 for right, so the moves of a left
// drag pass 1.
bool HeadlessBrowser::Mouse(const QString& session, const QString& type, QPointF at,
                            const QString& button, int clickCount, int buttons) {
    const QJsonObject result = Call(QStringLiteral("Input.dispatchMouseEvent"),
                                    {{QStringLiteral("type"), type},
                                     {QStringLiteral("x"), at.x()},
                                     {QStringLiteral("y"), at.y()},
                                     {QStringLiteral("button"), button},
                                     {QStringLiteral("buttons"), buttons},
                                     {QStringLiteral("clickCount"), clickCount}},
                                    session);
    return !result.contains(QLatin1String("error"));
}

bool HeadlessBrowser::Touch(const QString& session, const QString& type, QPointF at) {
    QJsonArray points;
    // The protocol wants an empty list of points when the finger is lifted, so the position is
    // ignored for touchEnd.
    if (type != u"touchEnd")
        points.append(QJsonObject{{QStringLiteral("x"), at.x()}, {QStringLiteral("y"), at.y()}});
    const QJsonObject result =
        Call(QStringLiteral("Input.dispatchTouchEvent"),
             {{QStringLiteral("type"), type}, {QStringLiteral("touchPoints"), points}}, session);
    return !result.contains(QLatin1String("error"));
}

// The picture arrives as base64 text in "data"; a failed call has no such key and gives an empty
// array.
QByteArray HeadlessBrowser::Screenshot(const QString& session) {
    const QJsonObject result = Call(QStringLiteral("Page.captureScreenshot"),
                                    {{QStringLiteral("format"), QStringLiteral("png")}}, session);
    return QByteArray::fromBase64(result.value(QLatin1String("data")).toString().toLatin1());
}
