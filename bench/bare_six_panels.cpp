// The yardstick for the running-console benchmark: a bare Qt Widgets program with six shown
// frameless 594 x 358 windows that does what the console's two timers ask of the window
// system and nothing more: every 100 ms it repaints a 96 x 9 strip in the fourth window (the
// twin circles' step), every 1200 ms a 192 x 32 strip in each window (the random lights).
//
//   bare_six_panels [--shaped] [X,Y]...  the windows' top-left corners, in order; shaped, each
//                                        window is cut to the panels' trapezoid, as theirs are
//   bare_six_panels --view WxH [X,Y]     one window of that size instead, all strips in it

#include "panels/PanelGeometry.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <array>
#include <memory>
#include <vector>

namespace {

class Strips : public QWidget {
public:
    Strips() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void step() { ++m_steps; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const bool odd = m_steps % 2;
        for (const QRect& rect : event->region())
            painter.fillRect(rect, odd ? QColor(255, 255, 0) : QColor(128, 128, 0));
    }

private:
    int m_steps = 0;
};

QPoint readPlace(const QString& text, QPoint fallback) {
    const QStringList parts = text.split(u',');
    bool okX = false, okY = false;
    const QPoint place(parts.value(0).toInt(&okX), parts.value(1).toInt(&okY));
    return okX && okY ? place : fallback;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool shaped = !arguments.isEmpty() && arguments.first() == u"--shaped";
    if (shaped)
        arguments = arguments.mid(1);
    const bool view = !arguments.isEmpty() && arguments.first() == u"--view";
    QSize size(594, 358);
    if (view) {
        const QString wanted = arguments.value(1);
        size = QSize(wanted.section(u'x', 0, 0).toInt(), wanted.section(u'x', 1, 1).toInt())
                   .expandedTo(QSize(400, 400));
        arguments = arguments.mid(2);
    }

    std::vector<std::unique_ptr<Strips>> windows;
    const int count = view ? 1 : 6;
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<Strips>();
        window->setWindowTitle(QStringLiteral("Bare Panel %1").arg(i + 1));
        window->setFixedSize(size);
        // Cut on the window system's side only, as the console does: Qt then paints and
        // hands over whole rectangles, as it would without the cut.
        if (shaped) {
            window->winId();
            window->windowHandle()->setMask(QRegion(PanelShape()));
        }
        window->move(readPlace(arguments.value(i), QPoint(40 * i, 30 * i)));
        window->show();
        windows.push_back(std::move(window));
    }

    // The twin circles: one strip in the fourth window (in the view, the middle of it).
    Strips* circles = windows[view ? 0 : 3].get();
    const QRect circleStrip =
        view ? QRect(size.width() / 2 - 48, size.height() / 2, 96, 9) : QRect(249, 150, 96, 9);
    QTimer fast;
    QObject::connect(&fast, &QTimer::timeout, [&] {
        circles->step();
        circles->update(circleStrip);
    });
    // The random lights: one strip in each window (in the view, six strips in the one).
    QTimer slow;
    QObject::connect(&slow, &QTimer::timeout, [&] {
        for (int i = 0; i < 6; ++i) {
            Strips* window = windows[view ? 0 : i].get();
            const QRect strip = view ? QRect(size.width() * (1 + i % 3) / 4 - 96,
                                             size.height() * (1 + i / 3) / 3, 192, 32)
                                     : QRect(180, 256, 192, 32);
            window->step();
            window->update(strip);
        }
    });
    fast.start(100);
    slow.start(1200);
    return app.exec();
}
