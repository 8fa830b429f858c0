#include "platform/BitBtnWidget.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

void BitBtnWidget::setGlyph(const QImage& glyph) {
    m_glyph = glyph;
    update();
}

void BitBtnWidget::paintEvent(QPaintEvent* event) {
    if (m_glyph.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QPoint at((width() - m_glyph.width()) / 2, (height() - m_glyph.height()) / 2);
    if (isDown())
        at += QPoint(1, 1);
    painter.drawImage(at, m_glyph);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 0, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void BitBtnWidget::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button as Space does; Qt leaves Enter to the default button of
    // a dialog, which these windows do not have.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
