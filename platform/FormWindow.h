#pragma once

#include <QRegion>
#include <QWidget>

class TForm;

// The top-level window of a form: reports moves, changes of the window manager's frame,
// activation, exposure, close requests and (for key preview) key presses to its form before its
// controls see them.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(TForm* form);
    TForm* form() const { return m_form; }
    void watchKeys();
    // Keeps this window above owner (the window system's transient-for), from its next showing.
    void setOwner(QWidget* owner);
    // Cuts the window to region (empty: the whole window). The window system clips what is
    // drawn and clicked to it; the window's painting is not clipped on the way, which would
    // cut every repaint against the many rectangles of a slanted outline for nothing.
    void setShape(const QRegion& region);
    const QRegion& shape() const { return m_shape; }

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTaskBarEntry();
    void applyOwner();
    void applyShape();
    void frameMayHaveChanged();

    TForm* m_form;
    bool m_watchingKeys = false;
    bool m_exposed = false;
    // A change of the frame is told once for all that come in one go.
    bool m_frameChangePending = false;
    QWidget* m_owner = nullptr;
    QRegion m_shape;
};
