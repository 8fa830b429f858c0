/*
 * Hands each paint and mouse event of the widget to its control, which does the drawing and the
 * routing.
 */
#include "platform/WinControlWidget.h"

#include "platform/Application.h"
#include "platform/WinControl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

WinControlWidget::WinControlWidget(TWinControl* control, QWidget* parent)
    : QWidget(parent), m_control(control) {
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    // Qt no longer erases the background first, so PaintRegion must cover every pixel of the
    // region.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WinControlWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    Guard([&] { m_control->PaintRegion(painter, event->region()); });
}

void WinControlWidget::mousePressEvent(QMouseEvent* event) {
    Guard([&] { m_control->WidgetMouseEvent(event); });
}

void WinControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    Guard([&] { m_control->WidgetMouseEvent(event); });
}

void WinControlWidget::mouseMoveEvent(QMouseEvent* event) {
    Guard([&] { m_control->WidgetMouseEvent(event); });
}

void WinControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    Guard([&] { m_control->WidgetMouseEvent(event); });
}
