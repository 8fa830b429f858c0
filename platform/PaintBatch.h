#pragma once

#include <QRect>
#include <QRegion>

#include <vector>

class QWidget;

// Gathers the repaints that one handler asks for and paints each window's share once, when the
// handler is done: a timer tick that turns many lamps paints each panel once, not once a lamp.
// Nothing can look at the pixels while the handler runs, so they come out as they would have
// lamp by lamp. Should the handler leave by an exception, the areas are painted with the next
// paint instead; should it wait in an event loop of its own, before that loop sleeps.
class PaintBatch {
public:
    PaintBatch();
    ~PaintBatch();
    PaintBatch(const PaintBatch&) = delete;
    PaintBatch& operator=(const PaintBatch&) = delete;

    // True while a batch is open: repaints are then gathered rather than painted.
    static bool Gathering();
    // Adds an area of a widget to the open batch, to be painted when it closes.
    static void Add(QWidget* widget, const QRect& area);

private:
    int m_exceptions;
};

// The rectangles joined while the one round a pair costs less to paint than the two apart: the
// scattered places a tick changed become a few rectangles, as a window paints them.
QRegion JoinedAreas(const std::vector<QRect>& rects);
