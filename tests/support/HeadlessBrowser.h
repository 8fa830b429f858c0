#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <map>

// Debian's Chromium without a screen, driven over its DevTools protocol: tabs of their own
// (each in a browser context of its own, so with cookies of its own), scripts run in them,
// mouse input and screenshots. One browser serves a whole suite. Host names other than the
// loopback's resolve to nothing, so the browser reaches no other machine.
class HeadlessBrowser {
public:
    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    static QString Executable();
    bool Start(QString* error);

    // A new tab with a viewport of this size, at the address; returns its session, or empty.
    QString OpenTab(const QString& url, QSize viewport = QSize(1280, 900), bool mobile = false);
    void CloseTab(const QString& session);
    // Runs a script in the tab and returns its value (awaiting a promise).
    QJsonValue Evaluate(const QString& session, const QString& expression);
    // A mouse event at a point of the viewport: type is mousePressed, mouseReleased or
    // mouseMoved; button left, right or none.
    bool Mouse(const QString& session, const QString& type, QPointF at,
               const QString& button = QStringLiteral("none"), int clickCount = 0, int buttons = 0);
    // A touch event: touchStart, touchMove or touchEnd, one finger.
    bool Touch(const QString& session, const QString& type, QPointF at);
    // The tab as PNG.
    QByteArray Screenshot(const QString& session);

    // One command; its result, or an object with "error" when it failed or took too long.
    QJsonObject Call(const QString& method, const QJsonObject& params = {},
                     const QString& session = {}, int timeoutMs = 10000);

private:
    QProcess m_process;
    QTemporaryDir m_profile;
    QWebSocket m_socket;
    int m_nextId = 1;
    std::map<int, QJsonObject> m_answers;
};
