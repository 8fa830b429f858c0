/*
 * Shows an image that its owner keeps in a top-level widget, and converts between widget units and
 * picture pixels in both directions. Invalidate turns a changed picture area into widget units and
 * queues it; the paint that follows fetches the image through OnPaint and draws the exposed
 * rectangles. Sizes and mouse positions travel the other way, multiplied by the device pixel ratio
 * before the owner's callbacks get them. A callback left unset is skipped.
 */
#include "platform/PictureWindow.h"

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/KeyCodes.h"
#include "platform/PaintBatch.h"
#include "platform/Screen.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

class TPictureWindow::Widget_ : public QWidget {
public:
    explicit Widget_(TPictureWindow* owner) : m_owner(owner) {
        // Qt then leaves out filling the background before each paint, since the picture is drawn
        // over it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
        if (Screen)
            Screen->ApplyCursor(this);
    }

    // The picture has the screen's own pixels, on a high-density screen more than the widget's.
    QRect toWidget(const QRect& pictureArea) const {
        // Rounded outwards, so that a widget pixel touched only in part is repainted too. At ratio
        // 1.5, picture columns 10 up to 20 become 6.67 up to 13.33, and so 6 up to 14.
        const qreal ratio = devicePixelRatioF();
        return QRectF(QPointF(pictureArea.topLeft()) / ratio, QSizeF(pictureArea.size()) / ratio)
            .toAlignedRect();
    }
    // Rounded to the nearest pixel: at ratio 1.5 a width of 101 gives 151.5, and so 152.
    QSize pictureSize() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_owner->OnResize)
            Guard([this] { m_owner->OnResize(pictureSize()); });
    }

    void paintEvent(QPaintEvent* event) override {
        const QImage* picture = nullptr;
        // The image stays the owner's and must remain valid until this paint ends, as it is read
        // through the pointer below.
        if (m_owner->OnPaint)
            Guard([&] { picture = m_owner->OnPaint(); });
        if (!picture)
            return;
        const qreal ratio = devicePixelRatioF();
        QPainter painter(this);
        // Copied straight into the window's image where the pixels land one for one.
        QPoint offset;
        QImage* window = wholePixelImage(painter, &offset);
        for (const QRect& rect : event->region()) {
            if (window && copyPixels(*window, rect.translated(offset), *picture, rect.topLeft()))
                continue;
            // The target is in widget units, the source in picture pixels. At ratio 2, a 50 by 20
            // rectangle at (10, 10) shows the 100 by 40 pixels at (20, 20).
            painter.drawImage(QRectF(rect), *picture,
                              QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        forward(PointerInput::Action::Press, event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        forward(PointerInput::Action::DoubleClick, event);
    }
    void mouseMoveEvent(QMouseEvent* event) override { forward(PointerInput::Action::Move, event); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        forward(PointerInput::Action::Release, event);
    }
    void keyPressEvent(QKeyEvent* event) override { forwardKey(event); }
    void keyReleaseEvent(QKeyEvent* event) override { forwardKey(event); }

private:
    void forward(PointerInput::Action action, const QMouseEvent* event) {
        if (!m_owner->OnMouse)
            return;
        PointerInput input;
        input.action = action;
        // Left is the default of PointerInput, so only the other two are set here; a move keeps
        // the default.
        if (event->button() == Qt::RightButton)
            input.button = TMouseButton::mbRight;
        else if (event->button() == Qt::MiddleButton)
            input.button = TMouseButton::mbMiddle;
        // Qt already counts a button being pressed here and no longer counts one being released,
        // which is the state after the step that PointerInput asks for.
        const Qt::MouseButtons buttons = event->buttons();
        input.held = (buttons & Qt::LeftButton ? ssLeft : 0) |
                     (buttons & Qt::RightButton ? ssRight : 0) |
                     (buttons & Qt::MiddleButton ? ssMiddle : 0);
        input.keys = ShiftStateFromModifiers(event->modifiers());
        // Kept fractional: (10.5, 4) at ratio 2 becomes (21, 8).
        const QPointF at = event->position() * devicePixelRatioF();
        Guard([&] { m_owner->OnMouse(input, at); });
    }

    void forwardKey(QKeyEvent* event) {
        bool taken = false;
        if (m_owner->OnKey) {
            Guard([&] {
                taken = m_owner->OnKey(event->type() == QEvent::KeyPress, event->key(),
                                       event->modifiers());
            });
        }
        // Qt delivers key events as accepted, so a key that was not taken has to be ignored
        // explicitly to travel further.
        if (!taken)
            event->ignore();
    }

    TPictureWindow* m_owner;
};

// The widget keeps a plain pointer back to this object. As the last member it is destroyed first,
// while the callbacks it may call still exist.
TPictureWindow::TPictureWindow() : m_widget(std::make_unique<Widget_>(this)) {}

// Defined here because unique_ptr needs the complete Widget_ to delete it.
TPictureWindow::~TPictureWindow() = default;

void TPictureWindow::SetCaption(const QString& caption) {
    m_widget->setWindowTitle(caption);
}

void TPictureWindow::SetIcon(const QImage& icon) {
    m_widget->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void TPictureWindow::SetMinimumSize(int width, int height) {
    m_widget->setMinimumSize(width, height);
}

void TPictureWindow::SetClientSize(int width, int height) {
    m_widget->resize(width, height);
}

QSize TPictureWindow::ClientSize() const {
    return m_widget->size();
}

QSize TPictureWindow::PictureSize() const {
    return m_widget->pictureSize();
}

void TPictureWindow::SetScreen(QScreen* screen) {
    m_widget->setScreen(screen);
}

void TPictureWindow::SetBounds(const QRect& bounds) {
    m_widget->setGeometry(bounds);
}

void TPictureWindow::Show() {
    m_widget->show();
}

void TPictureWindow::ShowFullScreen() {
    m_widget->showFullScreen();
}

void TPictureWindow::ShowNormal() {
    m_widget->showNormal();
}

void TPictureWindow::BringToFront() {
    m_widget->raise();
    m_widget->activateWindow();
}

bool TPictureWindow::Visible() const {
    return m_widget->isVisible();
}

void TPictureWindow::Invalidate(const QRect& pictureArea) {
    // A timer tick's changes are painted once it is done, as the forms' are; elsewhere Qt
    // gathers the areas asked for into one paint per frame.
    const QRect area = m_widget->toWidget(pictureArea);
    // The batch watches the widget through a QPointer, so a window destroyed before the batch
    // closes is passed over.
    if (PaintBatch::Gathering())
        PaintBatch::Add(m_widget.get(), area);
    else
        m_widget->update(area);
}

void TPictureWindow::Repaint() {
    // On a visible window this calls OnPaint and draws before it returns, even while a batch is
    // open.
    m_widget->repaint();
}

QWidget* TPictureWindow::Widget() const {
    return m_widget.get();
}
