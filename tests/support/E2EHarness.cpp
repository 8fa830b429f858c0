/*
 * Runs the program as a separate process on an X display and works it from outside, as a user
 * would. Windows are found by process id and title through xdotool, which also supplies mouse and
 * keyboard input. Geometry comes from xwininfo, and short-lived xcb connections handle properties
 * and client messages. Window ids travel as decimal strings, and an empty string stands for no
 * window. Since the program reacts in its own time, the waiting methods poll until a deadline, and
 * callers should wait for a result before the next action.
 */
#include "E2EHarness.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int pollMs = 50;

// The pointer rests here between actions: bare root, far from every window of the program.
constexpr QPoint parkingPlace(1100, 900);

// Blocks for up to ten seconds. A timeout, a crash and a non-zero exit code all count as failure,
// but whatever output arrived is still returned. Pass null for ok when the outcome does not
// matter.
QString run(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!finished)
        process.kill();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Takes the number after the first "label:" in the text, so "Width: 640" gives 640. A minus sign
// is accepted because a window may start left of or above the screen. A missing label gives 0.
int xwininfoValue(const QString& text, const char* label) {
    const QRegularExpression pattern(
        QStringLiteral("%1:\\s*(-?\\d+)")
            .arg(QRegularExpression::escape(QString::fromLatin1(label))));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A connection of its own to the test display, for the window properties and messages that
// xdotool and xwininfo do not reach.
class XConnection {
public:
    XConnection() : m_connection(xcb_connect(nullptr, &m_screenNumber)) {}
    // A failed connection is still an object that xcb expects to be released, so this needs no
    // check.
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    xcb_window_t root() const {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // Steps to the screen named by the display string: screen number 1 takes one step and ends
        // at the second screen.
        for (int i = 0; i < m_screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        return screens.data ? screens.data->root : XCB_NONE;
    }

    xcb_atom_t atom(const char* name) const {
        // The 0 lets the server create an atom that does not exist yet. Here and below, xcb
        // replies are allocated with malloc, hence the free deleter.
        const auto cookie = xcb_intern_atom(m_connection, 0, std::strlen(name), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QString atomName(xcb_atom_t atom) const {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr),
            &std::free);
        if (!reply)
            return {};
        return QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                   xcb_get_atom_name_name_length(reply.get()));
    }

    // A property of 32-bit items, whatever its type; empty when the window has none.
    QList<quint32> property32(xcb_window_t window, const char* name) const {
        // The length limit counts 32-bit units, so 1 << 24 allows 64 MiB and a large icon property
        // arrives in one reply. The 0 leaves the property in place.
        const auto cookie = xcb_get_property(m_connection, 0, window, atom(name),
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 24);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, cookie, nullptr), &std::free);
        // A property the window lacks is reported with format 0, so it ends here too.
        if (!reply || reply->format != 32)
            return {};
        const auto* items = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        // The value length of a 32-bit property is in bytes here: 16 bytes make four items.
        return QList<quint32>(items, items + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The event goes to one window and may be about another, as when the root is told about a
    // client. data may hold at most five items, the size of data32, and items not given stay zero.
    // True means the server accepted the request, not that anyone acted on it.
    bool send(xcb_window_t to, xcb_window_t about, const char* type, quint32 mask,
              std::initializer_list<quint32> data) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = about;
        event.type = atom(type);
        int i = 0;
        for (quint32 item : data)
            event.data.data32[i++] = item;
        // The checked request is waited for below, so the server has handled it before a temporary
        // connection closes.
        const auto cookie = xcb_send_event_checked(m_connection, 0, to, mask,
                                                   reinterpret_cast<const char*>(&event));
        const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(m_connection, cookie), &std::free);
        return !error;
    }

private:
    // Must stay declared before m_connection: members initialise in this order, and xcb_connect
    // writes the screen number here. The other way round, the 0 would overwrite it.
    int m_screenNumber = 0;
    xcb_connection_t* m_connection;
};

// Expects the decimal ids xdotool prints. Text that is not a number becomes 0.
xcb_window_t windowId(const QString& window) {
    return window.toUInt();
}

}  // namespace

E2EHarness::E2EHarness() : m_environment(QProcessEnvironment::systemEnvironment()) {
    // The folder must exist before the program is pointed at it. Keeping it under the temporary
    // directory separates the test's settings from the user's own.
    QDir().mkpath(configHome());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    // The program must talk to the same X server as the test, whatever the caller's session.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

E2EHarness::~E2EHarness() {
    kill();
}

// Chooses the platform for the test process itself, so call it before the application object
// exists, as Qt reads the variable then.
void E2EHarness::preparePlatform() {
    if (displayAvailable())
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool E2EHarness::displayAvailable() {
    // Looks at the variable only and does not try to connect.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool E2EHarness::servicesRequired() {
    return qEnvironmentVariable("KELVOR_REQUIRE_SERVICES") == u"1";
}

QString E2EHarness::configHome() const {
    return m_temp.filePath(QStringLiteral("config"));
}

QString E2EHarness::settingsFile() const {
    return configHome() + QStringLiteral("/Dunmere Company/KELVOR Console Simulator.conf");
}

void E2EHarness::setEnvironment(const QString& name, const QString& value) {
    // Reaches the program at the next start, since a running process keeps the environment it was
    // given.
    m_environment.insert(name, value);
}

// Succeeds once firstWindow is visible, not merely once the process runs. error is written only on
// failure and must not be null. When the window fails to appear, the process is left running until
// kill or the destructor ends it.
bool E2EHarness::start(QString* error, const QStringList& arguments, const QString& firstWindow) {
    parkPointer();
    m_process.setProcessEnvironment(m_environment);
    m_process.start(QStringLiteral(KELVOR_BINARY), m_arguments + arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("the program did not start: ") + m_process.errorString();
        return false;
    }
    if (waitForWindow(firstWindow, 15000).isEmpty()) {
        *error =
            firstWindow + QStringLiteral(" did not appear; program output: ") + programOutput();
        return false;
    }
    return true;
}

bool E2EHarness::waitForExit(int timeoutMs) {
    // waitForFinished returns false for a process that has already ended, so the state is checked
    // first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QString E2EHarness::programOutput() {
    // Reading drains the process buffer, so the pieces are gathered here and repeated calls return
    // everything so far.
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}

void E2EHarness::kill() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting lets the process be reaped, so that the same QProcess can be started again.
    m_process.waitForFinished(5000);
}

QStringList E2EHarness::visibleWindows(const QString& title) const {
    if (m_process.state() != QProcess::Running)
        return {};
    const QString pid = QString::number(m_process.processId());
    // With --all a window must meet every condition, not just one: visible, of this process and,
    // if given, of this title.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"),
                          QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid};
    if (!title.isEmpty()) {
        // xdotool treats the name as a regular expression. Escaping and anchoring make it an exact
        // match, so "Panel" does not find "Panel 2".
        arguments << QStringLiteral("--name")
                  << QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    }
    QString output;
    xdotool(arguments, &output);
    return output.split(u'\n', Qt::SkipEmptyParts);
}

QString E2EHarness::waitForWindow(const QString& title, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a timeout of 0. If several windows match, the first one
    // listed is returned.
    do {
        const QStringList windows = visibleWindows(title);
        if (!windows.isEmpty())
            return windows.constFirst();
        QTest::qWait(pollMs);
    } while (!deadline.hasExpired());
    return {};
}

bool E2EHarness::waitForNoWindow(const QString& title, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // A program that has exited has no windows, so this also succeeds after a crash. Check the
        // process separately where that matters.
        if (visibleWindows(title).isEmpty())
            return true;
        QTest::qWait(pollMs);
    } while (!deadline.hasExpired());
    return false;
}

bool E2EHarness::waitForWindowCount(int count, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // Needs the exact count: waiting for 2 does not end while 3 are visible.
        if (visibleWindows().size() == count)
            return true;
        QTest::qWait(pollMs);
    } while (!deadline.hasExpired());
    return false;
}

QRect E2EHarness::clientGeometry(const QString& window) {
    // If xwininfo fails, every value is 0 and the result is an empty rectangle at the origin.
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, nullptr);
    return QRect(xwininfoValue(info, "Absolute upper-left X"),
                 xwininfoValue(info, "Absolute upper-left Y"), xwininfoValue(info, "Width"),
                 xwininfoValue(info, "Height"));
}

QRect E2EHarness::frameGeometry(const QString& window) {
    const XConnection x;
    // Left, right, top, bottom; a window without a frame has none or zeros.
    const QList<quint32> extents =
        x.ok() ? x.property32(windowId(window), "_NET_FRAME_EXTENTS") : QList<quint32>();
    const QRect client = clientGeometry(window);
    if (extents.size() != 4)
        return client;
    // The property order differs from that of adjusted, hence the indices. A 200 x 150 client at
    // (100, 100) with extents 4, 4, 24, 4 gives a 208 x 178 frame at (96, 76).
    return client.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
}

// An empty list can mean no states, no such property or no connection.
QStringList E2EHarness::windowStates(const QString& window) {
    const XConnection x;
    QStringList names;
    if (!x.ok())
        return names;
    for (quint32 atom : x.property32(windowId(window), "_NET_WM_STATE"))
        names << x.atomName(atom);
    return names;
}

QList<QImage> E2EHarness::windowIcons(const QString& window) {
    const XConnection x;
    QList<QImage> icons;
    if (!x.ok())
        return icons;
    // Width, height, then width x height ARGB pixels, for each picture in turn.
    const QList<quint32> data = x.property32(windowId(window), "_NET_WM_ICON");
    qsizetype at = 0;
    while (at + 2 <= data.size()) {
        const int width = int(data[at]);
        const int height = int(data[at + 1]);
        at += 2;
        // Stops at a size that is not positive or that claims more pixels than remain, keeping the
        // icons already read. Widening to qsizetype keeps the product from overflowing int. A 2 x
        // 2 icon takes six items, so the next header is at index 6.
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > data.size())
            break;
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, data[at++]);
        }
        icons << icon;
    }
    return icons;
}

// Sent to the root with the substructure masks, which is how a window manager receives such
// requests. True means the message was sent; use waitForNoWindow to see the window go.
bool E2EHarness::requestClose(const QString& window) {
    const XConnection x;
    // Source 2: a pager or task bar, which every manager obeys at once.
    return x.ok() &&
           x.send(x.root(), windowId(window), "_NET_CLOSE_WINDOW",
                  XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                  {XCB_CURRENT_TIME, 2});
}

// Bypasses the window manager. With an empty event mask the server delivers the message straight
// to the client that created the window.
bool E2EHarness::sendDeleteWindow(const QString& window) {
    const XConnection x;
    return x.ok() &&
           x.send(windowId(window), windowId(window), "WM_PROTOCOLS", XCB_EVENT_MASK_NO_EVENT,
                  {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME});
}

bool E2EHarness::activate(const QString& window) {
    // With --sync xdotool returns only after the window has become active, so keys sent next go to
    // it. The empty check makes a failed window search fail here too.
    return !window.isEmpty() &&
           xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

bool E2EHarness::activateLauncher() const {
    return activate(waitForWindow(QString::fromLatin1(launcherTitle)));
}

QPoint E2EHarness::launcherButton(int number) const {
    // The six buttons form one row of 49 x 33 buttons, 52 pixels apart, at the bottom of the
    // client area under the menu bar.
    const QRect client = clientGeometry(waitForWindow(QString::fromLatin1(launcherTitle)));
    // Counts from 1 and aims at the middle of a button: 24 pixels into its width and 16 above the
    // bottom row. Button 3 is at left + 128.
    return QPoint(client.left() + 52 * (number - 1) + 24, client.bottom() - 16);
}

QString E2EHarness::openPanel(int number, const QString& title) const {
    click(launcherButton(number));
    // Waiting before the pointer moves away gives the click time to take effect. The result is
    // empty if the panel never appears.
    const QString panel = waitForWindow(title);
    // Back to the bare root: a pointer left on the launcher would stand where the panel is.
    parkPointer();
    return panel;
}

bool E2EHarness::chooseMenuItem(const QString& menuKey, const QString& itemKeys) const {
    if (!activateLauncher())
        return false;
    // Counted after activation and before the key, so that the opened menu shows up as exactly one
    // more window.
    const int before = static_cast<int>(visibleWindows().size());
    key(menuKey);
    // The keys for the item go to the menu only once it is open.
    if (!waitForWindowCount(before + 1))
        return false;
    key(itemKeys);
    return true;
}

// Output is filled in even when the command fails, and a search that finds nothing simply leaves
// it empty.
bool E2EHarness::xdotool(const QStringList& arguments, QString* output) {
    bool ok = false;
    const QString text = run(QStringLiteral("xdotool"), arguments, &ok);
    if (output)
        *output = text;
    return ok;
}

void E2EHarness::moveTo(QPoint screen) {
    xdotool(
        {QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())});
}

void E2EHarness::click(QPoint screen, int button) {
    moveTo(screen);
    xdotool({QStringLiteral("click"), QString::number(button)});
}

void E2EHarness::drag(QPoint from, QPoint to) {
    moveTo(from);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    constexpr int steps = 8;
    // Intermediate moves let the program see a drag rather than a jump. From x = 10 to x = 90 they
    // land on 20, 30 and so on, and the last step is exactly the target.
    for (int i = 1; i <= steps; ++i)
        moveTo(from + (to - from) * i / steps);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void E2EHarness::key(const QString& keys) {
    QStringList arguments{QStringLiteral("key")};
    // Spaces separate strokes and plus signs join a chord, so "ctrl+a Delete" is two strokes sent
    // in order by one command.
    arguments << keys.split(u' ', Qt::SkipEmptyParts);
    xdotool(arguments);
}

void E2EHarness::typeText(const QString& text) {
    // Capitals and punctuation go through a shift that a fast typist on a loaded machine can
    // lose between keys: type at a human pace.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
}

void E2EHarness::parkPointer() {
    moveTo(parkingPlace);
}

// Window 0 means the whole screen, so windows covering the area are captured as well. The result
// has no alpha to affect comparisons.
QImage E2EHarness::grab(const QRect& screenRect) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen
        ->grabWindow(0, screenRect.x(), screenRect.y(), screenRect.width(), screenRect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QColor E2EHarness::pixel(QPoint screen) {
    return grab(QRect(screen, QSize(1, 1))).pixelColor(0, 0);
}

int E2EHarness::countColour(const QImage& image, const QRect& rect, QColor colour) {
    const QRgb wanted = colour.rgb();
    int count = 0;
    // Clipping keeps pixel reads inside the image. A rectangle wholly outside it counts 0.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Alpha is forced to opaque on both sides, so only red, green and blue must match, and
            // they must match exactly.
            if ((image.pixel(x, y) | 0xff000000u) == (wanted | 0xff000000u))
                ++count;
        }
    }
    return count;
}
