/*
 * Shows a picture in an X window known only by its id, by way of a pixmap set as the window's
 * background. Start checks the window, hooks into Qt's native events and makes the first pixmap;
 * followSize replaces the pixmap when the window changes size. Put copies changed areas into the
 * pixmap and clears the same areas of the window, which makes the server paint them from it. The
 * server repaints exposed parts in the same way without asking the program. Before Start succeeds
 * there is no pixmap, and Put does nothing.
 */
#include "platform/ForeignWindow.h"

#include "platform/Application.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>

#include <xcb/xcb.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Null without an application or when Qt runs on another platform than X11. The connection is Qt's
// own, so it is not closed here.
xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The result points into the connection's setup data: it must not be freed and lasts as long as
// the connection.
const xcb_visualtype_t* findVisual(xcb_connection_t* connection, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

// Depth counts the meaningful bits, not the storage: depth 24 is commonly kept in 32 bits. Zero,
// for a depth the server does not list, fails the caller's test for 32.
int bitsPerPixel(xcb_connection_t* connection, std::uint8_t depth) {
    for (auto formats = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection)); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    return 0;
}

// The picture's pixels go out as they are: 32 bits a pixel, red in bits 16 to 23, in the
// byte order of this machine.
bool takesPicturePixels(xcb_connection_t* connection, std::uint8_t depth, xcb_visualid_t id) {
    const xcb_visualtype_t* visual = findVisual(connection, id);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const std::uint8_t order = xcb_get_setup(connection)->image_byte_order;
    // The null test has to come first. The last comparison requires the server's byte order to
    // equal this machine's, since otherwise the four bytes of each pixel would be taken in
    // reverse.
    return visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff && (depth == 24 || depth == 32) &&
           bitsPerPixel(connection, depth) == 32 &&
           (order == XCB_IMAGE_ORDER_LSB_FIRST) == littleEndian;
}

// Each screen has a root of its own, so all of them are compared.
bool isRootWindow(xcb_connection_t* connection, xcb_window_t window) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        if (screens.data->root == window)
            return true;
    }
    return false;
}

// The picture a desktop set as the root's background, where it names it the usual way and the
// picture still exists; else none.
xcb_pixmap_t desktopBackground(xcb_connection_t* connection, xcb_window_t root) {
    static const char name[] = "_XROOTPMAP_ID";
    // The argument 1 asks for the atom only if it exists, so a missing name gives XCB_NONE instead
    // of being created. The length, 13, leaves out the terminator. xcb replies are allocated with
    // malloc, hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_NONE)
        return XCB_NONE;
    // Reads one 32-bit unit, which is why the length must be 4; a missing property or one of
    // another type has length 0.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_PIXMAP, 0, 1),
            nullptr),
        &std::free);
    if (!property || xcb_get_property_value_length(property.get()) != 4)
        return XCB_NONE;
    const xcb_pixmap_t pixmap =
        *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(property.get()));
    // The property can outlive the pixmap it names. Asking for the geometry tests this, as a stale
    // id gets no reply.
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> exists(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, pixmap), nullptr),
        &std::free);
    return exists ? pixmap : xcb_pixmap_t(XCB_NONE);
}

QString windowName(std::uint32_t window) {
    // For example, 4194305 becomes "0x400001".
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

}  // namespace

// The window's X resources, and the filter that hears its configure and destroy notifications.
class TForeignWindow::X : public QAbstractNativeEventFilter {
public:
    explicit X(TForeignWindow* owner) : owner(owner) {}
    ~X() override {
        // Start sets the connection only after its checks pass, so null means there is nothing to
        // undo.
        if (!connection)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        if (root) {
            // The desktop's own picture, or the server's default background (which "none"
            // gives the root window), and the screen drawn from it again.
            const xcb_pixmap_t background = desktopBackground(connection, owner->m_window);
            xcb_change_window_attributes(connection, owner->m_window, XCB_CW_BACK_PIXMAP,
                                         &background);
            xcb_clear_area(connection, 0, owner->m_window, 0, 0, 0, 0);
        }
        // This gives up only the id. In a window that is not a root the background stays set, and
        // the server keeps the pixels while the window still refers to them.
        if (pixmap != XCB_NONE)
            xcb_free_pixmap(connection, pixmap);
        if (gc != XCB_NONE)
            xcb_free_gc(connection, gc);
        // The requests above are only buffered until a flush.
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // The message is an xcb event only under this type name; the casts below depend on it.
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client: 0x96 becomes 0x16, which is
        // XCB_CONFIGURE_NOTIFY.
        switch (event->response_type & 0x7f) {
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
                // The filter sees the events of Qt's own windows as well, so the id must match.
                if (configure->window == owner->m_window)
                    Guard([&] { owner->followSize(QSize(configure->width, configure->height)); });
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
                if (destroyed->window == owner->m_window && owner->OnGone)
                    Guard([&] { owner->OnGone(); });
                break;
            }
            default:
                break;
        }
        // Qt keeps every event for itself as well.
        return false;
    }

    TForeignWindow* owner;
    // Also tells the destructor whether Start succeeded.
    xcb_connection_t* connection = nullptr;
    std::uint8_t depth = 0;
    // Both the target that Put draws into and the window's background; replaced at each change of
    // size.
    xcb_pixmap_t pixmap = XCB_NONE;
    xcb_gcontext_t gc = XCB_NONE;
    QSize size;
    // Drawing into the root window: its background is given back at the end.
    bool root = false;
};

// X only stores the pointer here, so it may be given an object still under construction. Nothing
// is sent to the server before Start.
TForeignWindow::TForeignWindow(std::uint32_t window)
    : m_x(std::make_unique<X>(this)), m_window(window) {}

TForeignWindow::~TForeignWindow() {
    // The X resources go while the window's id is still there to name.
    m_x.reset();
}

std::uint32_t TForeignWindow::RootWindow() {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return 0;
    // The screen DISPLAY names after its dot, else the first.
    int number = 0;
    const QString display = qEnvironmentVariable("DISPLAY");
    // The dot counts only behind the last colon: ":0.1" gives screen 1, while in "a.b:0" the dot
    // belongs to the host and the number stays 0.
    if (const int dot = display.lastIndexOf(u'.'); dot > display.lastIndexOf(u':'))
        number = display.mid(dot + 1).toInt();
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen, so ":0.5" on a server with two screens gives the second.
    for (int i = 0; i < number && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.rem ? screens.data->root : 0;
}

QSize TForeignWindow::Size() const {
    // An invalid QSize until Start has succeeded.
    return m_x->size;
}

bool TForeignWindow::Start(QString* problem) {
    xcb_connection_t* connection = qtConnection();
    if (!connection) {
        *problem = QStringLiteral("drawing into another window needs an X display");
        return false;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, m_window), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, m_window), nullptr);
    // Kept apart from usable so that the message can tell a missing window from an unsuitable
    // pixel format.
    const bool found = geometry && attributes;
    const bool usable =
        found && takesPicturePixels(connection, geometry->depth, attributes->visual);
    QSize size;
    std::uint32_t events = 0;
    if (usable) {
        m_x->depth = geometry->depth;
        size = QSize(geometry->width, geometry->height);
        // The events this client already selects on the window, copied before the reply is freed.
        events = attributes->your_event_mask;
    }
    // Either reply may be null here, which std::free accepts.
    std::free(geometry);
    std::free(attributes);
    if (!usable) {
        *problem = found ? QStringLiteral(
                               "cannot draw into window %1: its pixel format is not "
                               "24-bit true colour")
                               .arg(windowName(m_window))
                         : QStringLiteral("no window %1 on this display").arg(windowName(m_window));
        return false;
    }
    // Set only once the window has passed, because the destructor takes it as the sign that there
    // is something to undo.
    m_x->connection = connection;
    m_x->root = isRootWindow(connection, m_window);
    m_x->gc = xcb_generate_id(connection);
    // A graphics context works only with drawables of the same root and depth; the pixmaps made in
    // followSize share both with the window.
    xcb_create_gc(connection, m_x->gc, m_window, 0, nullptr);
    // Our own selection on the window, added to whatever Qt already selected there.
    events |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The request replaces this client's whole mask. Sending the new bit alone would cut off the
    // events Qt selected.
    xcb_change_window_attributes(connection, m_window, XCB_CW_EVENT_MASK, &events);
    QCoreApplication::instance()->installNativeEventFilter(m_x.get());
    // Makes the first pixmap and calls OnResized, so a handler has to be set before Start to hear
    // the first size.
    followSize(size);
    return true;
}

void TForeignWindow::followSize(const QSize& size) {
    // Configure events also arrive when a window merely moves, and the pixmap is then kept. X does
    // not allow a pixmap with a zero side.
    if (size == m_x->size || size.isEmpty())
        return;
    xcb_connection_t* connection = m_x->connection;
    const xcb_pixmap_t previous = m_x->pixmap;
    m_x->pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, m_x->depth, m_x->pixmap, m_window,
                      static_cast<std::uint16_t>(size.width()),
                      static_cast<std::uint16_t>(size.height()));
    // Size and pixmap are both new before the callback, so a Put from OnResized draws into the new
    // pixmap before the window shows it. Until then its contents are undefined.
    m_x->size = size;
    if (OnResized)
        OnResized(size);
    xcb_change_window_attributes(connection, m_window, XCB_CW_BACK_PIXMAP, &m_x->pixmap);
    if (previous != XCB_NONE)
        xcb_free_pixmap(connection, previous);
    // Setting a background paints nothing by itself. Zero width and height stand for the whole
    // window.
    xcb_clear_area(connection, 0, m_window, 0, 0, 0, 0);
    xcb_flush(connection);
}

void TForeignWindow::Put(const QImage& picture, const QRegion& area) {
    if (m_x->pixmap == XCB_NONE)
        return;
    xcb_connection_t* connection = m_x->connection;
    // A request has a largest size; a big area goes in bands of rows.
    const std::uint32_t limit = xcb_get_maximum_request_length(connection) * 4u - 64u;
    QImage band;
    for (const QRect& part : area) {
        // Clipping keeps the copy from reaching outside the picture, where it would have no pixels
        // to send.
        const QRect rect = part & picture.rect();
        if (rect.isEmpty())
            continue;
        // Four bytes a pixel, so the picture must have a 32-bit format.
        const int rowBytes = rect.width() * 4;
        // The server gives its limit in units of 4 bytes, and 64 bytes are set aside for the
        // request's header. A limit of 65535 units leaves 262076 bytes; at 1000 pixels a row takes
        // 4000, so a band has 65 rows and 200 rows go out as 65, 65, 65 and 5.
        const int bandRows =
            std::max(1, static_cast<int>(limit / static_cast<std::uint32_t>(rowBytes)));
        for (int top = rect.top(); top <= rect.bottom(); top += bandRows) {
            const int rows = std::min(bandRows, rect.bottom() + 1 - top);
            // The copy packs the rows to the width of the rectangle, as the request expects; the
            // picture's own rows span its full width.
            band = picture.copy(rect.left(), top, rect.width(), rows);
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_x->pixmap, m_x->gc,
                          static_cast<std::uint16_t>(rect.width()),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(rect.left()),
                          static_cast<std::int16_t>(top), 0, m_x->depth,
                          static_cast<std::uint32_t>(band.sizeInBytes()), band.constBits());
        }
        // Drawing into the pixmap does not change the screen until the window is cleared.
        xcb_clear_area(connection, 0, m_window, static_cast<std::int16_t>(rect.left()),
                       static_cast<std::int16_t>(rect.top()),
                       static_cast<std::uint16_t>(rect.width()),
                       static_cast<std::uint16_t>(rect.height()));
    }
    xcb_flush(connection);
}
