#include "web/WebConsole.h"

#include "controls/Lever.h"
#include "platform/Application.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {

// Beyond this many pieces, one rectangle round them is sent.
constexpr int MaxPieces = 16;
// The page hears the picture's layout once, then pieces: 8 bytes of place (x, y, width,
// height, each a little-endian 16-bit number) and the piece as PNG.
QByteArray piece(const QImage& image, const QRect& rect) {
    QByteArray bytes(8, '\0');
    const quint16 place[4] = {static_cast<quint16>(rect.x()), static_cast<quint16>(rect.y()),
                              static_cast<quint16>(rect.width()),
                              static_cast<quint16>(rect.height())};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian(place[i], bytes.data() + 2 * i);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::Append);
    QImageWriter writer(&buffer, "png");
    // Fast rather than small: the pieces are small and flat.
    writer.setCompression(1);
    writer.write(image.copy(rect));
    return bytes;
}

PointerInput pointer(PointerInput::Action action, TMouseButton button, TShiftState held) {
    PointerInput input;
    input.action = action;
    input.button = button;
    input.held = held;
    return input;
}

TShiftState heldFlag(TMouseButton button) {
    switch (button) {
        case TMouseButton::mbLeft:
            return ssLeft;
        case TMouseButton::mbRight:
            return ssRight;
        case TMouseButton::mbMiddle:
            return ssMiddle;
    }
    return 0;
}

}  // namespace

WebConsole::WebConsole(const std::array<TPanelFrame*, PanelCount>& panels, int maxClients,
                       QObject* parent)
    : QObject(parent), m_picture(panels), m_maxClients(maxClients) {
    m_picture.SetSize(PictureSize());
    m_picture.OnOutdated = [this](const QRect&) { outdated(); };
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] { Guard([this] { sendFrame(); }); });
    m_input.setSingleShot(true);
    connect(&m_input, &QTimer::timeout, this, [this] { Guard([this] { handleWaiting(); }); });
    m_ping.setInterval(SilenceMs / 3);
    connect(&m_ping, &QTimer::timeout, this, [this] { ping(); });
    m_ping.start();
}

WebConsole::~WebConsole() {
    for (auto& client : m_clients)
        client->socket->disconnect(this);
}

QSize WebConsole::PictureSize() {
    return (Ring::RingBounds().size() * 0.75).toSize();
}

void WebConsole::outdated() {
    if (!m_clients.empty() && !m_frame.isActive())
        m_frame.start(FrameMs);
}

QByteArray WebConsole::hello() const {
    QJsonArray panels;
    for (const QTransform& t : m_picture.Placement().panelToView)
        panels.append(QJsonArray{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});
    const QJsonObject object{{QStringLiteral("type"), QStringLiteral("hello")},
                             {QStringLiteral("width"), m_picture.Size().width()},
                             {QStringLiteral("height"), m_picture.Size().height()},
                             {QStringLiteral("panels"), panels}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void WebConsole::AddClient(std::unique_ptr<QWebSocket> socket) {
    removeClosed();
    if (ClientCount() >= m_maxClients) {
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData,
                      QStringLiteral("too many pages open"));
        socket.release()->deleteLater();
        return;
    }
    auto client = std::make_unique<Client>();
    Client* raw = client.get();
    client->socket = std::move(socket);
    client->lastHeard.start();
    client->unsent = QRect(QPoint(0, 0), m_picture.Size());
    QWebSocket* ws = client->socket.get();
    connect(ws, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { received(*raw, text); });
    // The page sends text only.
    connect(ws, &QWebSocket::binaryMessageReceived, this, [ws](const QByteArray&) {
        ws->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    });
    connect(ws, &QWebSocket::pong, this,
            [raw](quint64, const QByteArray&) { raw->lastHeard.start(); });
    connect(ws, &QWebSocket::bytesWritten, this, [this, raw](qint64) {
        if (!raw->unsent.isEmpty() && !m_frame.isActive())
            m_frame.start(FrameMs);
    });
    connect(ws, &QWebSocket::disconnected, this,
            [this] { QTimer::singleShot(0, this, [this] { removeClosed(); }); });
    ws->sendTextMessage(QString::fromUtf8(hello()));
    m_clients.push_back(std::move(client));
    if (!m_frame.isActive())
        m_frame.start(0);
}

void WebConsole::removeClosed() {
    std::erase_if(m_clients, [this](const std::unique_ptr<Client>& client) {
        if (client->socket->state() != QAbstractSocket::UnconnectedState)
            return false;
        client->socket->disconnect(this);
        client->socket.release()->deleteLater();
        return true;
    });
}

void WebConsole::sendFrame() {
    const QRegion changed = m_picture.Update();
    for (auto& client : m_clients) {
        client->unsent += changed;
        send(*client);
    }
}

void WebConsole::send(Client& client) {
    if (client.unsent.isEmpty() || client.socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A page that cannot keep up gets what changed meanwhile once it has caught up.
    if (client.socket->bytesToWrite() > MaxUnsentBytes)
        return;
    QRegion area = client.unsent;
    client.unsent = QRegion();
    if (area.rectCount() > MaxPieces)
        area = area.boundingRect();
    for (const QRect& rect : area)
        client.socket->sendBinaryMessage(piece(m_picture.Image(), rect));
}

void WebConsole::received(Client& client, const QString& text) {
    client.lastHeard.start();
    const std::optional<ClientMessage> message =
        ReadClientMessage(text.toUtf8(), QSizeF(m_picture.Size()));
    if (!message) {
        ++client.dropped;
        return;
    }
    // Moves in a row count as the last one.
    if (message->kind == ClientMessage::Kind::Move && !client.waiting.empty() &&
        client.waiting.back().kind == ClientMessage::Kind::Move) {
        client.waiting.back() = *message;
    } else if (client.waiting.size() < MaxWaiting) {
        client.waiting.push_back(*message);
    } else {
        ++client.dropped;
    }
    if (!m_input.isActive())
        m_input.start(0);
}

void WebConsole::handleWaiting() {
    bool more = false;
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        for (int n = 0; n < MessagesPerTurn && !m_clients[i]->waiting.empty(); ++n) {
            const ClientMessage message = m_clients[i]->waiting.front();
            m_clients[i]->waiting.pop_front();
            // A handler may open a menu and run its loop: the clients may change meanwhile.
            play(message);
            if (i >= m_clients.size())
                break;
        }
        if (i < m_clients.size() && !m_clients[i]->waiting.empty())
            more = true;
    }
    // The windows repaint before the next turn.
    if (more)
        m_input.start(FrameMs / 2);
}

void WebConsole::play(const ClientMessage& message) {
    using Action = PointerInput::Action;
    switch (message.kind) {
        case ClientMessage::Kind::Press:
            m_picture.ForwardPointer(pointer(Action::Press, message.button, message.held),
                                     message.at);
            break;
        case ClientMessage::Kind::DoubleClick:
            m_picture.ForwardPointer(pointer(Action::DoubleClick, message.button, message.held),
                                     message.at);
            break;
        case ClientMessage::Kind::Release:
            m_picture.ForwardPointer(pointer(Action::Release, message.button, message.held),
                                     message.at);
            break;
        case ClientMessage::Kind::Move:
            m_picture.ForwardPointer(pointer(Action::Move, message.button, message.held),
                                     message.at);
            break;
        case ClientMessage::Kind::Tap:
        case ClientMessage::Kind::Menu: {
            // A tap is a left click; on a lever, its left half is the left button and its right
            // half the right one. A long press is a right click.
            TMouseButton button = message.kind == ClientMessage::Kind::Menu ? TMouseButton::mbRight
                                                                            : TMouseButton::mbLeft;
            QPoint inControl;
            const TControl* control = m_picture.ControlAt(message.at, &inControl);
            if (message.kind == ClientMessage::Kind::Tap && dynamic_cast<const TLever*>(control) &&
                inControl.x() >= control->Width() / 2)
                button = TMouseButton::mbRight;
            m_picture.ForwardPointer(pointer(Action::Press, button, heldFlag(button)), message.at);
            m_picture.ForwardPointer(pointer(Action::Release, button, 0), message.at);
            break;
        }
    }
}

void WebConsole::ping() {
    for (auto& client : m_clients) {
        if (client->lastHeard.hasExpired(SilenceMs))
            client->socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("silent"));
        else
            client->socket->ping();
    }
}
