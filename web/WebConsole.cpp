/*
 * Shares one picture of the panels with several browser pages and plays their input back on it. A
 * change in the picture starts the frame timer; when it fires, the changed region is added to what
 * each page has still to get, and is sent as PNG pieces. Messages from a page are queued and
 * handled from a second timer, either as pointer input to the picture or as a change handed to the
 * core. A third timer pings the pages and cuts silent ones. ServeSheet has to come before
 * AddClient for a page to get the sheet, since it is sent just once, on joining.
 */
#include "web/WebConsole.h"

#include "controls/Lever.h"
#include "panels/Pan4.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "remote/RemoteCore.h"
#include "remote/TargetTable.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtEndian>

namespace {

// Beyond this many pieces, one rectangle round them is sent.
constexpr int MaxPieces = 96;
// The page hears the picture's layout once, then pieces: 8 bytes of place (x, y, width,
// height, each a little-endian 16-bit number) and the piece as PNG.
QByteArray piece(const QImage& image, const QRect& rect) {
    // The place is filled in first and the buffer opened for appending, so the PNG lands behind
    // these eight bytes. A piece at x 258, y 3, 16 by 16, starts with the bytes 02 01 03 00 10 00
    // 10 00.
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

// The sheet's name of a kind, or null for a target the sheet leaves out.
const char* kindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::Lamp:
            return "lamp";
        case TargetKind::Lever:
            return "lever";
        case TargetKind::Switch:
            return "switch";
        case TargetKind::Knob:
            return "knob";
        case TargetKind::PanelShow:
            return "show";
        case TargetKind::Lights:
            return "lights";
        case TargetKind::Circles:
            return "circles";
        case TargetKind::Hum:
            return "hum";
        // The null returned for these keeps them out of the sheet and also makes setTarget refuse
        // them, so a page cannot change what it was not shown.
        case TargetKind::Lamps:
        case TargetKind::State:
            break;
    }
    return nullptr;
}

// A reading becomes a pair of target number and value: target 7 at whole number 3 gives [7,3]. The
// sheet and the later news of changes both use this form.
QJsonArray readingJson(const TargetReading& reading) {
    switch (reading.form) {
        case TargetReading::Form::Whole:
            return {reading.target, reading.whole};
        case TargetReading::Form::Position:
            return {reading.target, double(reading.position)};
        case TargetReading::Form::Name:
            return {reading.target, QString::fromStdString(reading.name)};
    }
    return {};
}

QByteArray valuesMessage(const std::vector<TargetReading>& readings) {
    QJsonArray values;
    for (const TargetReading& reading : readings)
        values.append(readingJson(reading));
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("values")},
                                     {QStringLiteral("values"), values}})
        .toJson(QJsonDocument::Compact);
}

PointerInput pointer(PointerInput::Action action, TMouseButton button, TShiftState held) {
    PointerInput input;
    input.action = action;
    input.button = button;
    input.held = held;
    return input;
}

// A press reports its own button as held, so a click made up from a tap needs the flag that
// belongs to the button.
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
    // Set after SetSize, so giving the picture its first size does not call back into outdated.
    m_picture.OnOutdated = [this](const QRect&) { outdated(); };
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] { Guard([this] { sendFrame(); }); });
    m_input.setSingleShot(true);
    connect(&m_input, &QTimer::timeout, this, [this] { Guard([this] { handleWaiting(); }); });
    // One ping every 10 seconds against 30 seconds of allowed silence: a page can miss an answer
    // or two and stay. As the check runs with the ping, a silent page is cut some 30 to 40 seconds
    // after it was last heard.
    m_ping.setInterval(SilenceMs / 3);
    connect(&m_ping, &QTimer::timeout, this, [this] { ping(); });
    m_ping.start();
}

// Members are destroyed in reverse order, the timers before the clients. A socket that signals
// while it is being closed would reach handlers that use those timers, so the connections are cut
// first.
WebConsole::~WebConsole() {
    for (auto& client : m_clients)
        client->socket->disconnect(this);
}

QSize WebConsole::PictureSize() {
    return (Ring::RingBounds().size() * 0.75).toSize();
}

// A running timer is left alone: restarting it at each change would put the frame off for as long
// as changes keep coming. With no page open nothing is started, as AddClient starts a frame
// itself.
void WebConsole::outdated() {
    if (!m_clients.empty() && !m_frame.isActive())
        m_frame.start(FrameMs);
}

QByteArray WebConsole::hello() const {
    QJsonArray panels;
    // The six numbers map a panel's window pixel to the picture: x' = m11 * x + m21 * y + dx and
    // y' = m12 * x + m22 * y + dy. The array's order is the panels' order, Panel One first.
    for (const QTransform& t : m_picture.Placement().panelToView)
        panels.append(QJsonArray{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()});
    const QJsonObject object{{QStringLiteral("type"), QStringLiteral("hello")},
                             {QStringLiteral("width"), m_picture.Size().width()},
                             {QStringLiteral("height"), m_picture.Size().height()},
                             {QStringLiteral("panels"), panels}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only the addresses are kept, so the table and the core must outlive their use here. Should
// several circles targets be changeable, the last one is taken.
void WebConsole::ServeSheet(const TargetTable& table, RemoteCore& core) {
    m_table = &table;
    m_core = &core;
    m_circlesTarget = -1;
    for (int i = 0; i < table.size(); ++i) {
        if (table.target(i).kind == TargetKind::Circles && table.target(i).apply)
            m_circlesTarget = i;
    }
}

void WebConsole::offerMenu(TPopupMenu* menu, const QPointF& at, QWebSocket* socket) const {
    // Only Panel Four's menu is known to the page; no other menu opens for it, here or there.
    const auto* four = dynamic_cast<const TFormPanel4*>(menu->Owner());
    // The owner test comes first because the menu is compared with a member of that owner. Without
    // a circles target the page would have nowhere to send its choice.
    if (!four || menu != four->PopupMenu_TwinCircles || m_circlesTarget < 0 ||
        socket->state() != QAbstractSocket::ConnectedState)
        return;
    const std::uint8_t checked = four->CheckedMode();
    QJsonArray items;
    for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode) {
        // A doubled mark stands for a real ampersand, so it is set aside as \x01 while the single
        // marks are removed: "&Red && blue" becomes "Red & blue".
        QString caption = four->ModeItem(mode)->Caption();
        // The access letter's mark is the desktop's; the page shows the caption plain.
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QStringLiteral("\x01"), QStringLiteral("&"));
        // The page can send "v" back together with the menu's "t" as a set message, which then
        // goes through setTarget like a change made on the sheet.
        items.append(QJsonObject{{QStringLiteral("v"), QLatin1String(TwinCirclesModeName(mode))},
                                 {QStringLiteral("caption"), caption},
                                 {QStringLiteral("checked"), mode == checked},
                                 {QStringLiteral("lineBefore"), mode == TFormPanel4::ModeOff}});
    }
    const QJsonObject object{{QStringLiteral("type"), QStringLiteral("menu")},
                             {QStringLiteral("x"), at.x()},
                             {QStringLiteral("y"), at.y()},
                             {QStringLiteral("t"), m_circlesTarget},
                             {QStringLiteral("items"), items}};
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

// Needs the table, so ServeSheet must have been called; AddClient tests for that.
QByteArray WebConsole::sheet() const {
    QJsonArray targets;
    std::vector<TargetReading> now;
    for (int i = 0; i < m_table->size(); ++i) {
        const RemoteTarget& target = m_table->target(i);
        const char* kind = kindName(target.kind);
        if (!kind || !target.apply)
            continue;
        // The number is the row in the table, not the place in this list. With row 0 left out, the
        // first entry carries 1, and setTarget looks up the same row.
        QJsonObject entry{{QStringLiteral("t"), i},
                          {QStringLiteral("name"), QString::fromStdString(target.name)},
                          {QStringLiteral("kind"), QLatin1String(kind)},
                          {QStringLiteral("panel"), target.panel}};
        if (target.kind == TargetKind::Circles) {
            QJsonArray names;
            for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode)
                names.append(QLatin1String(TwinCirclesModeName(mode)));
            entry.insert(QStringLiteral("names"), names);
        }
        targets.append(entry);
        // A target without a reading is still listed, but has no pair among the values.
        if (const std::optional<TargetReading> reading = m_table->read(i))
            now.push_back(*reading);
    }
    QJsonObject object{{QStringLiteral("type"), QStringLiteral("sheet")},
                       {QStringLiteral("targets"), targets}};
    QJsonArray values;
    for (const TargetReading& reading : now)
        values.append(readingJson(reading));
    object.insert(QStringLiteral("values"), values);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void WebConsole::SheetChanged(const std::vector<TargetReading>& changed) {
    if (changed.empty() || m_clients.empty())
        return;
    // The text is built once and shared by the pages.
    const QString message = QString::fromUtf8(valuesMessage(changed));
    for (auto& client : m_clients) {
        if (client->socket->state() == QAbstractSocket::ConnectedState)
            client->socket->sendTextMessage(message);
    }
}

void WebConsole::setTarget(const ClientMessage& message, const std::string& origin) {
    // The number comes from the page: reading the message has ruled out negative ones, but the
    // upper end depends on the table and is tested here, before the row is looked up.
    if (!m_table || !m_core || message.target >= m_table->size() ||
        !kindName(m_table->target(message.target).kind))
        return;
    std::vector<TargetChange> changes;
    const RemoteValue values[] = {message.value};
    // A result that counts as true ends the request here, and nothing reaches the core.
    if (m_table->take(message.target, values, changes))
        return;
    std::vector<RemoteCore::Group> groups(1);
    groups.front().changes = std::move(changes);
    m_core->submit(std::move(groups), StateRequest{"web " + origin, origin, {}});
}

void WebConsole::AddClient(std::unique_ptr<QWebSocket> socket) {
    // Closed pages are cleared out before counting, so that they do not take a place from the new
    // one.
    removeClosed();
    if (ClientCount() >= m_maxClients) {
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData,
                      QStringLiteral("too many pages open"));
        socket.release()->deleteLater();
        return;
    }
    auto client = std::make_unique<Client>();
    // The handlers below keep this pointer. It stays good while the vector grows, because the
    // vector holds pointers to the clients, and removeClosed cuts the handlers before a client is
    // freed.
    Client* raw = client.get();
    client->socket = std::move(socket);
    client->lastHeard.start();
    // The whole picture counts as unsent, so the first frame brings the page everything and later
    // ones just the changes.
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
    // This brings a slow page up to date: send leaves its region untouched while too much is
    // queued, and without a new change in the picture no other signal would start a frame for it.
    connect(ws, &QWebSocket::bytesWritten, this, [this, raw](qint64) {
        if (!raw->unsent.isEmpty() && !m_frame.isActive())
            m_frame.start(FrameMs);
    });
    // Removal waits for the next turn of the event loop. The signal may come while a loop over the
    // clients is running, as when ping aborts a socket, and erasing there would break that loop.
    connect(ws, &QWebSocket::disconnected, this,
            [this] { QTimer::singleShot(0, this, [this] { removeClosed(); }); });
    // The layout goes out before the sheet, and both before the first piece, which has to wait for
    // the frame timer.
    ws->sendTextMessage(QString::fromUtf8(hello()));
    if (m_table)
        ws->sendTextMessage(QString::fromUtf8(sheet()));
    m_clients.push_back(std::move(client));
    if (!m_frame.isActive())
        m_frame.start(0);
}

// A socket still in its closing handshake stays and goes on counting towards the limit. The client
// is freed at once, the socket later by the event loop, so the handlers that hold the client's
// address are disconnected first.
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
    // The picture is brought up to date once for all pages. Its changes are added to each page's
    // region, also for a page that is behind, so that what it missed adds up there.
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
    // The region is emptied before sending, so that the bytesWritten handler does not take these
    // pieces for unsent ones.
    QRegion area = client.unsent;
    client.unsent = QRegion();
    // Up to 96 rectangles go out singly; 97 become one that may also cover unchanged parts, which
    // costs bytes but no correctness.
    if (area.rectCount() > MaxPieces)
        area = area.boundingRect();
    for (const QRect& rect : area)
        client.socket->sendBinaryMessage(piece(m_picture.Image(), rect));
}

void WebConsole::received(Client& client, const QString& text) {
    // Text that cannot be read still shows that the page is alive.
    client.lastHeard.start();
    const std::optional<ClientMessage> message =
        ReadClientMessage(text.toUtf8(), QSizeF(m_picture.Size()));
    if (!message) {
        ++client.dropped;
        return;
    }
    // Moves in a row count as the last one; so do values for one target.
    if (message->kind == ClientMessage::Kind::Set && !client.waiting.empty() &&
        client.waiting.back().kind == ClientMessage::Kind::Set &&
        client.waiting.back().target == message->target) {
        // Comparing with the last message alone keeps the order: values 1, 2, 3 for target 5 in a
        // row leave just 3, but a press between two of them keeps both.
        client.waiting.back() = *message;
        if (!m_input.isActive())
            m_input.start(0);
        return;
    }
    if (message->kind == ClientMessage::Kind::Move && !client.waiting.empty() &&
        client.waiting.back().kind == ClientMessage::Kind::Move) {
        client.waiting.back() = *message;
    } else if (client.waiting.size() < MaxWaiting) {
        client.waiting.push_back(*message);
    } else {
        ++client.dropped;
    }
    // Handling starts from the timer, not inside the socket's signal, so messages that arrive
    // together can still be merged. A running pause between turns is not cut short.
    if (!m_input.isActive())
        m_input.start(0);
}

void WebConsole::handleWaiting() {
    bool more = false;
    // An index, not an iterator, because the vector may change while play runs.
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        for (int n = 0; n < MessagesPerTurn && !m_clients[i]->waiting.empty(); ++n) {
            // Copied and taken off the queue before it is played: a nested event loop may handle
            // this queue again or remove the client.
            const ClientMessage message = m_clients[i]->waiting.front();
            m_clients[i]->waiting.pop_front();
            // A handler may run a loop of its own: the clients may change meanwhile.
            play(message, m_clients[i]->socket.get());
            // Tested here because the loop's condition would otherwise read m_clients[i] past the
            // end.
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

void WebConsole::play(const ClientMessage& message, QWebSocket* socket) {
    using Action = PointerInput::Action;
    // A menu the page's input opens is shown by the page, never on this machine's screen.
    const QPointer<QWebSocket> page(socket);
    // The point is copied and the socket watched through QPointer, so the page may close before a
    // menu opens.
    const TWinControl::MenuTaker menus = [this, page, at = message.at](TPopupMenu* menu) {
        if (page)
            offerMenu(menu, at, page);
    };
    auto forward = [&](Action action, TMouseButton button, TShiftState held) {
        m_picture.ForwardPointer(pointer(action, button, held), message.at, menus);
    };
    switch (message.kind) {
        case ClientMessage::Kind::Press:
            forward(Action::Press, message.button, message.held);
            break;
        case ClientMessage::Kind::DoubleClick:
            forward(Action::DoubleClick, message.button, message.held);
            break;
        case ClientMessage::Kind::Release:
            forward(Action::Release, message.button, message.held);
            break;
        case ClientMessage::Kind::Move:
            forward(Action::Move, message.button, message.held);
            break;
        case ClientMessage::Kind::Set:
            // Each page is a sender of its own; what waits is shared out by the page's address.
            setTarget(message, socket->peerAddress().toString().toStdString());
            break;
        case ClientMessage::Kind::Tap:
        case ClientMessage::Kind::Menu: {
            // A tap is a left click; on a lever, its left half is the left button and its right
            // half the right one. A long press is a right click.
            TMouseButton button = message.kind == ClientMessage::Kind::Menu ? TMouseButton::mbRight
                                                                            : TMouseButton::mbLeft;
            QPoint inControl;
            const TControl* control = m_picture.ControlAt(message.at, &inControl);
            // No control under the point makes the cast null and leaves a left click. On a lever
            // 40 pixels wide, x 19 is left and x 20 right.
            if (message.kind == ClientMessage::Kind::Tap && dynamic_cast<const TLever*>(control) &&
                inControl.x() >= control->Width() / 2)
                button = TMouseButton::mbRight;
            // As with a real mouse, the press has its own button held and the release has none.
            forward(Action::Press, button, heldFlag(button));
            forward(Action::Release, button, 0);
            break;
        }
    }
}

void WebConsole::ping() {
    for (auto& client : m_clients) {
        // A closing handshake would wait for the silent page's answer, and the connection would
        // hold its place for good: it is cut at once.
        if (client->lastHeard.hasExpired(SilenceMs))
            client->socket->abort();
        else
            client->socket->ping();
    }
}
