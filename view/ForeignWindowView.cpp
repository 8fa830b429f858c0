/*
 * Keeps another program's window showing the ring picture. A panel change queues an update, which
 * composes what changed and passes that region to the window; a resize or a successful start
 * updates directly.
 */
#include "view/ForeignWindowView.h"

#include "platform/ForeignWindow.h"

ForeignWindowView::ForeignWindowView(const PanelRing& panels, std::uint32_t window)
    : m_picture(std::make_unique<ConsolePicture>(panels)),
      m_window(std::make_unique<TForeignWindow>(window)) {
    m_picture->OnOutdated = [this](const QRect&) { scheduleUpdate(); };
    m_window->OnResized = [this](const QSize& size) {
        m_picture->SetSize(size);
        update();
    };
    m_window->OnGone = [this] {
        if (OnWindowGone)
            OnWindowGone();
    };
}

ForeignWindowView::~ForeignWindowView() = default;

std::uint32_t ForeignWindowView::Window() const {
    return m_window->Id();
}

std::uint32_t ForeignWindowView::RootWindow() {
    return TForeignWindow::RootWindow();
}

bool ForeignWindowView::Start(QString* problem) {
    if (!m_window->Start(problem))
        return false;
    update();
    return true;
}

void ForeignWindowView::scheduleUpdate() {
    // Every change of one handler (a tick of the light show sets every lamp) goes out at once.
    if (m_updateScheduled || m_window->Size().isEmpty())
        return;
    m_updateScheduled = true;
    // Queued, so it runs from the event loop after the current handler, and Qt drops it if this
    // object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

void ForeignWindowView::update() {
    // Cleared before composing, so a change reported from here on can schedule another update.
    m_updateScheduled = false;
    if (m_window->Size().isEmpty())
        return;
    const QRegion changed = m_picture->Update();
    m_window->Put(m_picture->Image(), changed);
}
