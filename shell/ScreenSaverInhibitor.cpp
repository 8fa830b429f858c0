/*
 * Asks the desktop's screen saver over the session bus to hold off, keeps the cookie it answers
 * with, and hands that cookie back on destruction. Every failure on the way just leaves the cookie
 * empty, so callers have nothing to check.
 */
#include "shell/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

QDBusMessage screenSaverCall(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QString::fromLatin1(method));
}

// A screen saver that does not answer must not hold up the stage.
constexpr int answerMs = 1000;

}  // namespace

bool ScreenSaverInhibitor::sessionBusAvailable() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return !address.isEmpty() && !address.startsWith(QLatin1String("disabled:"));
}

ScreenSaverInhibitor::ScreenSaverInhibitor(const QString& application, const QString& reason) {
    // Must come before sessionBus(), which could otherwise start a bus.
    if (!sessionBusAvailable())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall("Inhibit");
    call << application << reason;
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, answerMs);
    // An error or a timeout gives an invalid reply; no cookie is kept, and the destructor then
    // sends nothing.
    if (reply.isValid())
        m_cookie = reply.value();
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (!m_cookie)
        return;
    QDBusMessage call = screenSaverCall("UnInhibit");
    call << *m_cookie;
    // Sent without waiting for an answer, so closing is not delayed.
    QDBusConnection::sessionBus().send(call);
}
