#pragma once

#include "view/ConsolePicture.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TForeignWindow;

// The console view drawn into a window of another program, such as a screen saver's window or
// the root window: the picture follows the window's size, and every change of the panels goes
// out at once.
class ForeignWindowView : public QObject {
    Q_OBJECT
public:
    ForeignWindowView(const PanelRing& panels, std::uint32_t window);
    ~ForeignWindowView() override;

    // Starts drawing; false, with the reason, when there is no X display, no such window, or
    // a window whose pixels this cannot write.
    bool Start(QString* problem);
    const ConsolePicture& Picture() const { return *m_picture; }
    std::uint32_t Window() const;

    // Called when the window is destroyed.
    std::function<void()> OnWindowGone;

    // The root window of the display's default screen, or 0 without an X display.
    static std::uint32_t RootWindow();

private:
    void scheduleUpdate();
    void update();

    std::unique_ptr<ConsolePicture> m_picture;
    std::unique_ptr<TForeignWindow> m_window;
    bool m_updateScheduled = false;
};
