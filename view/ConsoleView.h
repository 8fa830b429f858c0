#pragma once

#include "view/ConsolePicture.h"

#include <QWidget>

#include <memory>

class TPanelFrame;

// The console view: one ordinary window that shows the six panels round the ring, live, and
// lets the user play them there as on their own windows.
class ConsoleView : public QWidget {
    Q_OBJECT
public:
    explicit ConsoleView(const PanelRing& panels, QWidget* parent = nullptr);
    ~ConsoleView() override;

    static constexpr const char* Title = "KELVOR Console";

    const ConsolePicture& Picture() const { return *m_picture; }
    // A size that shows the ring at a whole window's worth of a screen of that size.
    static QSize PreferredSize(const QSize& screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void forward(QMouseEvent* event);
    void forwardKey(QKeyEvent* event);
    QRect toWidget(const QRect& pictureArea) const;

    std::unique_ptr<ConsolePicture> m_picture;
    // The panel whose keys the view's keys are: Panel Six, of the F9 inspector.
    TPanelFrame* m_keyPanel = nullptr;
};
