#include "platform/PaintBatch.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <exception>
#include <vector>

namespace {

struct Pending {
    QPointer<QWidget> widget;
    std::vector<QRect> areas;
};

// Painting one more rectangle costs about as much as painting this many more pixels: every
// control under it is set up and drawn, and the window system takes one more request.
constexpr qint64 PixelsPerRectangle = 2048;

qint64 pixels(const QRect& rect) {
    return qint64(rect.width()) * rect.height();
}

}  // namespace

// A few dots of one dial become one strip. The pixels painted in between are painted as they
// already are.
QRegion JoinedAreas(std::vector<QRect> rects) {
    for (;;) {
        std::size_t bestA = 0, bestB = 0;
        qint64 bestWaste = PixelsPerRectangle + 1;
        for (std::size_t a = 0; a < rects.size(); ++a) {
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                const qint64 waste = pixels(rects[a] | rects[b]) - pixels(rects[a]) -
                                     pixels(rects[b]) + pixels(rects[a] & rects[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        if (bestWaste > PixelsPerRectangle)
            break;
        rects[bestA] |= rects[bestB];
        rects.erase(rects.begin() + std::ptrdiff_t(bestB));
    }
    QRegion region;
    for (const QRect& rect : rects)
        region += rect;
    return region;
}

namespace {

int openBatches = 0;
std::vector<Pending> pending;
bool watchingLoop = false;

// Each window's gathered area in one paint, windows in the order they were first asked for.
void paintPending(bool now) {
    std::vector<Pending> batch;
    batch.swap(pending);
    for (const Pending& item : batch) {
        if (!item.widget)
            continue;
        const QRegion area = JoinedAreas(item.areas);
        if (now)
            item.widget->repaint(area);
        else
            item.widget->update(area);
    }
}

// An event loop run inside the handler paints what was gathered before it waits.
void watchEventLoops() {
    if (watchingLoop)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    watchingLoop = true;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
        if (!pending.empty())
            paintPending(true);
    });
}

}  // namespace

PaintBatch::PaintBatch() : m_exceptions(std::uncaught_exceptions()) {
    ++openBatches;
}

PaintBatch::~PaintBatch() {
    if (--openBatches > 0)
        return;
    // Leaving by an exception, nothing is painted on the way out.
    paintPending(std::uncaught_exceptions() == m_exceptions);
}

bool PaintBatch::Gathering() {
    return openBatches > 0;
}

void PaintBatch::Add(QWidget* widget, const QRect& area) {
    watchEventLoops();
    if (area.isEmpty())
        return;
    for (Pending& item : pending) {
        if (item.widget == widget) {
            item.areas.push_back(area);
            return;
        }
    }
    pending.push_back({widget, {area}});
}
