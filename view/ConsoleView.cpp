/*
 * Joins the ring picture to a window of its own: a panel change invalidates the matching area, and
 * the next paint refreshes the picture before handing it over. Mouse input goes back through the
 * picture to a panel, keys straight to one fixed panel.
 */
#include "view/ConsoleView.h"

#include "panels/PanelFrame.h"
#include "platform/Application.h"
#include "platform/PictureWindow.h"
#include "platform/Resources.h"

ConsoleView::ConsoleView(const PanelRing& panels)
    : m_picture(std::make_unique<ConsolePicture>(panels)),
      m_window(std::make_unique<TPictureWindow>()) {
    m_window->SetCaption(QString::fromLatin1(Title));
    m_window->SetMinimumSize(160, 140);
    if (Resources::Exists(QStringLiteral("MAINICON")))
        m_window->SetIcon(Resources::DecodeIcon(Resources::Data(QStringLiteral("MAINICON"))));
    for (TPanelFrame* panel : panels) {
        if (panel && panel->Number() == 6)
            m_keyPanel = panel;
    }
    m_picture->OnOutdated = [this](const QRect& area) { m_window->Invalidate(area); };
    m_window->OnResize = [this](const QSize& size) { m_picture->SetSize(size); };
    m_window->OnPaint = [this] {
        Guard([this] { m_picture->Refresh(); });
        return &m_picture->Image();
    };
    m_window->OnMouse = [this](const PointerInput& input, const QPointF& at) {
        m_picture->ForwardPointer(input, at);
    };
    m_window->OnKey = [this](bool press, int qtKey, Qt::KeyboardModifiers modifiers) {
        // Without a panel numbered 6 this returns false and the key goes nowhere.
        return m_keyPanel && m_keyPanel->KeyFromElsewhere(press, qtKey, modifiers);
    };
}

ConsoleView::~ConsoleView() = default;

QSize ConsoleView::PreferredSize(const QSize& screen) {
    const QRectF ring = Ring::RingBounds();
    const double scale =
        std::min(0.8 * screen.width() / ring.width(), 0.8 * screen.height() / ring.height());
    // The cap of 1 keeps the ring from being enlarged; a 2000 by 1500 ring on a 1000 by 1000
    // screen takes 0.4, giving 800 by 600.
    return (ring.size() * std::min(1.0, scale)).toSize();
}
