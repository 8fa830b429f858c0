#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <memory>

class QWindow;
class TApplication;
class TForm;
class TMainForm;
class TPanelFrame;
class TWinControl;
class TYellowLight;

// The whole program built offscreen as its entry builds it: the application object with its
// title, the launcher and the six panels, created in order, with the launcher shown as the
// message loop would show it. The panels stay hidden until a test shows one. The generator
// starts at 0 for every instance; platform errors are collected instead of shown in a box.
class PanelProgram {
public:
    PanelProgram();
    ~PanelProgram();
    PanelProgram(const PanelProgram&) = delete;
    PanelProgram& operator=(const PanelProgram&) = delete;

    static TMainForm* launcher();
    static TPanelFrame* panel(int number);
    // Every lamp of the six panels, panel by panel, each in its panel's component order.
    static QList<TYellowLight*> lamps();

    // Shows a panel and waits until its window is exposed and painted.
    void show(TForm* form);

    // Mouse input through the form's real window; the screen pointer goes where the event
    // happens. Points are in the form's client coordinates and may lie outside it.
    void press(TForm* form, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void release(TForm* form, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void click(TForm* form, const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(TForm* form, const QPoint& at);
    void move(TForm* form, const QPoint& at);

    // The client area as drawn now; the paint it takes is not recorded.
    QImage grab(TForm* form);

    // Paint recording: every rectangle any window of the program paints, with the window.
    struct Paint {
        TWinControl* control;
        QRect rect;
    };
    // Lets pending paints happen, then starts recording afresh.
    void settle();
    const QList<Paint>& paints() const { return m_paints; }
    QList<QRect> paintsOf(const TWinControl* control) const;

    // Platform errors raised inside handlers since the program was built.
    const QStringList& errors() const { return m_errors; }

private:
    static QWindow* windowOf(TForm* form);
    static QPoint toWindow(TForm* form, const QPoint& at);

    std::unique_ptr<TApplication> m_application;
    QList<Paint> m_paints;
    bool m_recording = true;
    QStringList m_errors;
};
