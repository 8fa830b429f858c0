#pragma once

#include "remote/RemoteTarget.h"
#include "view/ConsolePicture.h"
#include "web/WebMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRegion>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <memory>
#include <vector>

// The live console for the browsers that watch it: one picture of the six panels round the
// ring, as the view composes it, sent to each page as the pieces that changed; and each page's
// mouse and touch input played on the panels through the view's own pointer path.
class RemoteCore;
class TargetTable;
class TPopupMenu;

class WebConsole : public QObject {
    Q_OBJECT
public:
    explicit WebConsole(const std::array<TPanelFrame*, PanelCount>& panels, int maxClients = 16,
                        QObject* parent = nullptr);
    ~WebConsole() override;

    // The picture's size in pixels: the ring at three quarters of a panel window's pixels.
    static QSize PictureSize();
    // Takes a page's socket; refused (closed) when as many are open as allowed.
    void AddClient(std::unique_ptr<QWebSocket> socket);
    int ClientCount() const { return static_cast<int>(m_clients.size()); }
    const ConsolePicture& Picture() const { return m_picture; }

    // The sheet of controls beside the picture: every target of show control's table as the
    // browser's own controls, changed through the core like any other transport's requests.
    void ServeSheet(const TargetTable& table, RemoteCore& core);
    // The core's news of changes, for every page's sheet.
    void SheetChanged(const std::vector<TargetReading>& changed);

    // How often the picture is sent at most, and how many messages of one page are handled
    // before the windows have their turn.
    static constexpr int FrameMs = 20;
    static constexpr int MessagesPerTurn = 32;
    // Messages of one page waiting at most; what comes beyond is dropped.
    static constexpr std::size_t MaxWaiting = 256;
    // What may wait unsent for one page before it gets only the latest picture.
    static constexpr qint64 MaxUnsentBytes = 4 * 1024 * 1024;
    // A page that answers nothing, not even the ping, for this long is closed.
    static constexpr int SilenceMs = 30000;

private:
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        QRegion unsent;
        std::deque<ClientMessage> waiting;
        QElapsedTimer lastHeard;
        qint64 dropped = 0;
    };

    void outdated();
    void sendFrame();
    void send(Client& client);
    void received(Client& client, const QString& text);
    void handleWaiting();
    void play(const ClientMessage& message, QWebSocket* socket);
    // Panel Four's pop-up menu, opened by a page's right-click or long press, goes to that page
    // as a menu of its own: the modes, the checked one marked, each chosen through the sheet's
    // circles target as the menu item is.
    void offerMenu(TPopupMenu* menu, const QPointF& at, QWebSocket* socket) const;
    void removeClosed();
    void ping();
    QByteArray hello() const;
    QByteArray sheet() const;
    void setTarget(const ClientMessage& message, const std::string& origin);

    ConsolePicture m_picture;
    const TargetTable* m_table = nullptr;
    RemoteCore* m_core = nullptr;
    // The circles target's number in the table, or -1.
    int m_circlesTarget = -1;
    int m_maxClients;
    std::vector<std::unique_ptr<Client>> m_clients;
    QTimer m_frame;
    QTimer m_input;
    QTimer m_ping;
};
