#include "view/ConsoleView.h"

#include "panels/PanelFrame.h"
#include "platform/Application.h"
#include "platform/Resources.h"
#include "platform/Screen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

ConsoleView::ConsoleView(const PanelRing& panels, QWidget* parent)
    : QWidget(parent), m_picture(std::make_unique<ConsolePicture>(panels)) {
    setWindowTitle(QString::fromLatin1(Title));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(160, 140);
    if (Resources::Exists(QStringLiteral("MAINICON")))
        setWindowIcon(QIcon(QPixmap::fromImage(
            Resources::DecodeIcon(Resources::Data(QStringLiteral("MAINICON"))))));
    if (Screen)
        Screen->ApplyCursor(this);
    for (TPanelFrame* panel : panels) {
        if (panel && panel->Number() == 6)
            m_keyPanel = panel;
    }
    // Qt gathers the areas asked for here into one paint per frame.
    m_picture->OnOutdated = [this](const QRect& area) { update(toWidget(area)); };
}

ConsoleView::~ConsoleView() = default;

QSize ConsoleView::PreferredSize(const QSize& screen) {
    const QRectF ring = Ring::RingBounds();
    const double scale =
        std::min(0.8 * screen.width() / ring.width(), 0.8 * screen.height() / ring.height());
    return (ring.size() * std::min(1.0, scale)).toSize();
}

// The picture has the screen's own pixels, on a high-density screen more than the widget's.
QRect ConsoleView::toWidget(const QRect& pictureArea) const {
    const qreal ratio = devicePixelRatioF();
    return QRectF(QPointF(pictureArea.topLeft()) / ratio, QSizeF(pictureArea.size()) / ratio)
        .toAlignedRect();
}

void ConsoleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_picture->SetSize((QSizeF(size()) * devicePixelRatioF()).toSize());
}

void ConsoleView::paintEvent(QPaintEvent* event) {
    Guard([&] { m_picture->Update(); });
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    for (const QRect& rect : event->region())
        painter.drawImage(QRectF(rect), m_picture->Image(),
                          QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
}

void ConsoleView::forward(QMouseEvent* event) {
    Guard([&] { m_picture->ForwardMouse(*event, event->position() * devicePixelRatioF()); });
}

void ConsoleView::mousePressEvent(QMouseEvent* event) {
    forward(event);
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent* event) {
    forward(event);
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event) {
    forward(event);
}

void ConsoleView::mouseReleaseEvent(QMouseEvent* event) {
    forward(event);
}

void ConsoleView::forwardKey(QKeyEvent* event) {
    bool taken = false;
    Guard([&] {
        taken = m_keyPanel && m_keyPanel->KeyFromElsewhere(event->type() == QEvent::KeyPress,
                                                           event->key(), event->modifiers());
    });
    if (!taken)
        event->ignore();
}

void ConsoleView::keyPressEvent(QKeyEvent* event) {
    forwardKey(event);
}

void ConsoleView::keyReleaseEvent(QKeyEvent* event) {
    forwardKey(event);
}
