#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// A window of another program, such as a screen saver's window or the root window, under X,
// that this program draws into. What is put there becomes the window's background, so the X
// server redraws it wherever the window is uncovered; the window's size is followed from its
// configure notifications, since Qt hears nothing of a window it did not make.
class TForeignWindow {
public:
    explicit TForeignWindow(std::uint32_t window);
    ~TForeignWindow();
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;

    // Starts following the window and calls OnResized with its size; false, with the reason,
    // when there is no X display, no such window, or a window whose pixels this cannot write
    // (24-bit true colour in the picture's own byte order).
    bool Start(QString* problem);
    std::uint32_t Id() const { return m_window; }
    QSize Size() const;

    // Puts an area of a picture (RGB32, the window's size) into the window's background and
    // lets the window show it.
    void Put(const QImage& picture, const QRegion& area);

    // Called with the window's new size, before the window shows its new background: whatever
    // is put from here on appears at once.
    std::function<void(const QSize& size)> OnResized;
    // Called when the window is destroyed.
    std::function<void()> OnGone;

    // The root window of the display's default screen, or 0 without an X display.
    static std::uint32_t RootWindow();

private:
    class X;
    void followSize(const QSize& size);

    std::unique_ptr<X> m_x;
    std::uint32_t m_window;
};
