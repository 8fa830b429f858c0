#include "platform/PaintBatch.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <algorithm>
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

// A rectangle by its edges, right and bottom outside it: unions and overlaps of the few a tick
// gathers, pair by pair, cost a handful of instructions each.
struct Edges {
    int left, top, right, bottom;
};

qint64 pixels(const Edges& box) {
    return qint64(box.right - box.left) * (box.bottom - box.top);
}

Edges around(const Edges& a, const Edges& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

qint64 overlap(const Edges& a, const Edges& b) {
    const int width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? qint64(width) * height : 0;
}

}  // namespace

// A few dots of one dial become one strip. The pixels painted in between are painted as they
// already are.
QRegion JoinedAreas(const std::vector<QRect>& rects) {
    std::vector<Edges> boxes;
    boxes.reserve(rects.size());
    for (const QRect& rect : rects) {
        if (!rect.isEmpty())
            boxes.push_back({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
    }
    for (;;) {
        std::size_t bestA = 0, bestB = 0;
        qint64 bestWaste = PixelsPerRectangle + 1;
        for (std::size_t a = 0; a < boxes.size(); ++a) {
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                const qint64 waste = pixels(around(boxes[a], boxes[b])) - pixels(boxes[a]) -
                                     pixels(boxes[b]) + overlap(boxes[a], boxes[b]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        if (bestWaste > PixelsPerRectangle)
            break;
        boxes[bestA] = around(boxes[bestA], boxes[bestB]);
        boxes.erase(boxes.begin() + std::ptrdiff_t(bestB));
    }
    QRegion region;
    for (const Edges& box : boxes)
        region += QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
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
    // A hidden window paints nothing (a panel while the console view shows it).
    if (area.isEmpty() || !widget->isVisible())
        return;
    for (Pending& item : pending) {
        if (item.widget == widget) {
            item.areas.push_back(area);
            return;
        }
    }
    pending.push_back({widget, {area}});
}
