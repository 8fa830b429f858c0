#pragma once

#include <QWidget>

class TWinControl;

// The widget of a windowed control: hands painting and mouse input to its control.
class WinControlWidget : public QWidget {
    Q_OBJECT
public:
    WinControlWidget(TWinControl* control, QWidget* parent = nullptr);
    TWinControl* control() const { return m_control; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TWinControl* m_control;
};
