// Repaint cost of the console controls: pixels and (under callgrind) instructions per lamp
// change and per knob drag step.
//
//   bench_controls               prints pixels repainted per operation
//   bench_controls lamp N        N lamp changes, for callgrind
//   bench_controls knob N        N knob drag steps (each one painted), for callgrind
//
// Instructions per operation: run a mode under valgrind --tool=callgrind with N and with 0
// and divide the difference by N.
#include "controls/Knobs.h"
#include "controls/Yellow.h"
#include "platform/Form.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

struct Bench {
    TForm form{nullptr};
    TYellowLight* lamp = nullptr;
    TSmallBase* base = nullptr;
    TSmallKnob* knob = nullptr;
    qint64 pixels = 0;
    int paints = 0;
    QEventLoop* waiting = nullptr;

    Bench() {
        form.SetBorderStyle(TFormBorderStyle::bsNone);
        form.SetClientSize(200, 200);
        lamp = new TYellowLight(&form);
        lamp->SetBounds(100, 20, 32, 32);
        lamp->SetParent(&form);
        base = new TSmallBase(&form);
        base->SetBounds(30, 40, 16, 64);
        base->SetParent(&form);
        knob = new TSmallKnob(&form);
        knob->SetBounds(31, 42, 14, 14);
        knob->SetBase(base);
        knob->SetKnobColor(clRed);
        knob->SetKnobBorder(clMaroon);
        knob->SetParent(&form);
        TWinControl::PaintObserver = [this](TWinControl*, const QRect& rect) {
            pixels += qint64(rect.width()) * rect.height();
            ++paints;
            if (waiting)
                waiting->quit();
        };
        form.Show();
        waitForPaint();
        pixels = paints = 0;
    }

    // Runs the event loop until the next paint, or gives up after a second.
    void waitForPaint() {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
    }

    void mouse(QEvent::Type type, const QPoint& clientPoint, Qt::MouseButtons buttons) {
        QWidget* widget = form.Widget();
        const QPoint global = widget->mapToGlobal(clientPoint);
        QCursor::setPos(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(clientPoint), QPointF(global), button, buttons, {});
        QCoreApplication::sendEvent(widget, &event);
    }

    void toggleLamp(int count) {
        for (int i = 0; i < count; ++i)
            lamp->Toggle();
    }

    // Steps down and up the free part of the track, one pixel at a time, each step painted.
    void dragKnob(int count) {
        const int x = knob->Left() + 7;
        mouse(QEvent::MouseButtonPress, QPoint(x, knob->Top() + 7), Qt::LeftButton);
        int ty = 20;
        int dir = 1;
        // The grab point lies lower than ty 20: that first jump is not a step to measure.
        mouse(QEvent::MouseMove, QPoint(x, base->Top() + ty), Qt::LeftButton);
        waitForPaint();
        pixels = paints = 0;
        for (int i = 0; i < count; ++i) {
            ty += dir;
            if (ty == 45 || ty == 10)
                dir = -dir;
            mouse(QEvent::MouseMove, QPoint(x, base->Top() + ty), Qt::LeftButton);
            waitForPaint();
        }
        mouse(QEvent::MouseButtonRelease, QPoint(x, base->Top() + ty), Qt::NoButton);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;

    if (argc == 3) {
        const int count = std::atoi(argv[2]);
        if (std::strcmp(argv[1], "lamp") == 0)
            bench.toggleLamp(count);
        else if (std::strcmp(argv[1], "knob") == 0)
            bench.dragKnob(count);
        else
            return 2;
        std::printf("%s: %d operations, %d paints, %lld pixels\n", argv[1], count, bench.paints,
                    static_cast<long long>(bench.pixels));
        return 0;
    }

    const int lampChanges = 1000;
    bench.pixels = bench.paints = 0;
    bench.toggleLamp(lampChanges);
    std::printf("lamp change: %.1f pixels repainted, %.2f paints (its rectangle: %d pixels)\n",
                double(bench.pixels) / lampChanges, double(bench.paints) / lampChanges, 32 * 32);

    const int steps = 500;
    bench.pixels = bench.paints = 0;
    bench.dragKnob(steps);
    // A one-pixel step: the knob's old and new 14 x 14 squares overlap in a 14 x 15 union.
    std::printf(
        "knob drag step of 1 pixel: %.1f pixels repainted, %.2f paints (union: %d pixels)\n",
        double(bench.pixels) / steps, double(bench.paints) / steps, 14 * 15);
    return 0;
}
