#pragma once

#include "view/ConsolePicture.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The console view drawn into a window of another program, such as a screen saver's window or
// the root window, under X. The picture becomes the window's background, so the X server
// redraws it wherever the window is uncovered; the window's size is followed from its
// configure notifications, since Qt hears nothing of a window it did not make.
class ForeignWindowView : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    ForeignWindowView(const PanelRing& panels, std::uint32_t window);
    ~ForeignWindowView() override;

    // Starts drawing; false, with the reason, when there is no X display, no such window, or
    // a window whose pixels this cannot write.
    bool Start(QString* problem);
    const ConsolePicture& Picture() const { return *m_picture; }
    std::uint32_t Window() const { return m_window; }

    // Called when the window is destroyed.
    std::function<void()> OnWindowGone;

    // The root window of the display's default screen, or 0 without an X display.
    static std::uint32_t RootWindow();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct X;
    void followSize(const QSize& size);
    void scheduleUpdate();
    void update();
    void put(const QRect& area);

    std::unique_ptr<ConsolePicture> m_picture;
    std::unique_ptr<X> m_x;
    std::uint32_t m_window;
    bool m_updateScheduled = false;
};
