/*
 * Suspends the X screen saver on Qt's own connection when the object is built and resumes it when
 * the object goes. The object must therefore go before the QGuiApplication that owns the
 * connection.
 */
#include "platform/ScreenSaverSuspend.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace {

// Suspending came with version 1.1 of the extension.
bool canSuspend(xcb_connection_t* connection) {
    // This reply belongs to xcb's cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return false;
    const std::unique_ptr<xcb_screensaver_query_version_reply_t, decltype(&std::free)> version(
        xcb_screensaver_query_version_reply(
            connection, xcb_screensaver_query_version(connection, 1, 1), nullptr),
        &std::free);
    return version && (version->server_major_version > 1 ||
                       (version->server_major_version == 1 && version->server_minor_version >= 1));
}

}  // namespace

ScreenSaverSuspend::ScreenSaverSuspend() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !canSuspend(connection))
        return;
    xcb_screensaver_suspend(connection, 1);
    // Requests wait in a buffer until flushed.
    xcb_flush(connection);
    // Set only once the suspend is sent, so the destructor resumes only what was suspended.
    m_connection = connection;
}

ScreenSaverSuspend::~ScreenSaverSuspend() {
    if (!m_connection)
        return;
    xcb_screensaver_suspend(m_connection, 0);
    xcb_flush(m_connection);
}
