#pragma once

#include "platform/PointerInput.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QScreen;
class QWidget;

// A plain top-level window that shows a picture its owner keeps, in the screen's own pixels
// (on a high-density screen more than the window's), and hands its mouse input on. It is no
// form: it holds no controls and takes part in no activation, menu or key handling.
class TPictureWindow {
public:
    TPictureWindow();
    ~TPictureWindow();
    TPictureWindow(const TPictureWindow&) = delete;
    TPictureWindow& operator=(const TPictureWindow&) = delete;

    void SetCaption(const QString& caption);
    void SetIcon(const QImage& icon);
    void SetMinimumSize(int width, int height);
    // The window's size in its own units, and the picture's in the screen's pixels.
    void SetClientSize(int width, int height);
    QSize ClientSize() const;
    QSize PictureSize() const;
    void SetScreen(QScreen* screen);
    // Covers a rectangle of the screen, in screen units.
    void SetBounds(const QRect& bounds);
    void Show();
    // Shows the window over its whole screen, without a frame.
    void ShowFullScreen();
    // Shows the window neither full screen nor minimised.
    void ShowNormal();
    // Raises the window above the others and gives it the keyboard.
    void BringToFront();
    bool Visible() const;

    // Asks for an area of the picture, in its own pixels, to be painted with the next paint.
    void Invalidate(const QRect& pictureArea);
    // Paints what is asked for now.
    void Repaint();

    // Called with the picture's new size when the window changes its size.
    std::function<void(const QSize& pictureSize)> OnResize;
    // Called before each paint: the picture to show, brought up to date (null shows nothing).
    std::function<const QImage*()> OnPaint;
    // Called with each press, double click, move and release, and where it happened in
    // picture pixels.
    std::function<void(const PointerInput& input, const QPointF& at)> OnMouse;
    // Called with each key press and release; true when the key was taken, else it goes on as
    // Qt sends a key nobody took.
    std::function<bool(bool press, int qtKey, Qt::KeyboardModifiers modifiers)> OnKey;

    // The window itself, for the platform (shortcuts) and for tests that drive it.
    QWidget* Widget() const;

private:
    class Widget_;
    std::unique_ptr<Widget_> m_widget;
};
