/*
 * Computes panel positions as top-left corners, keeping no state between calls. GridPlaces builds
 * candidate grids with gridOfRows, clamps them with KeepPanelInside and keeps the one with the
 * lowest scoreOf. The scoring reads list order as stacking order, last place on top, so reordering
 * a list changes its score. Remembered places take another path: ScreenPlaceOf makes one,
 * PlaceOnScreens restores it, and SpreadMovedPlaces pulls apart those that were shifted onto
 * others.
 */
#include "shell/Arrangement.h"

#include "panels/PanelGeometry.h"

#include <algorithm>

namespace {

const QSize panelSize(PanelClientWidth, PanelClientHeight);
// The widest gap left between panels when the screen has room to spare.
constexpr int largestGap = 24;

// Shares the spare pixels among count + 1 gaps, both outer margins included: 60 spare for 2 panels
// gives 20, while 100 spare for 3 gives 25, cut to 24.
int gapFor(int spare, int count) {
    return std::clamp(spare / (count + 1), 0, largestGap);
}

// The last row may be short: 5 panels in 3 columns leave min(3, 5 - 3) = 2 for row 1. Once earlier
// rows hold all panels the result is zero or less.
int panelsInRow(int row, int count, int columns) {
    return std::min(columns, count - row * columns);
}

// The distance from one row's top to the next one's, and the first row's top.
std::pair<int, int> rowPitchAndTop(int rows, const QRect& area) {
    const int height = panelSize.height();
    if (rows * height <= area.height()) {
        const int gap = gapFor(area.height() - rows * height, rows);
        const int block = rows * height + (rows - 1) * gap;
        return {height + gap, area.top() + (area.height() - block) / 2};
    }
    // Too little room: the rows overlap evenly, the last one ending at the area's bottom.
    const int pitch = rows > 1 ? std::max(0, (area.height() - height) / (rows - 1)) : 0;
    return {pitch, area.top()};
}

// The same across a row: the distance from one panel's left to the next one's.
int columnPitch(int columns, const QRect& area) {
    const int width = panelSize.width();
    if (columns * width <= area.width())
        return width + gapFor(area.width() - columns * width, columns);
    // The test avoids dividing by zero for a single column; an area narrower than a panel gives
    // pitch 0, a full stack.
    return columns > 1 ? std::max(0, (area.width() - width) / (columns - 1)) : 0;
}

std::vector<QPoint> gridOfRows(int count, int rows, const QRect& area) {
    // Rounds up so that every panel finds a place: 5 panels in 2 rows take (5 + 2 - 1) / 2 = 3
    // columns.
    const int columns = (count + rows - 1) / rows;
    const int pitch = columnPitch(columns, area);
    const auto [rowPitch, top] = rowPitchAndTop(rows, area);
    std::vector<QPoint> places;
    for (int row = 0; row < rows; ++row) {
        const int inRow = panelsInRow(row, count, columns);
        if (inRow <= 0)
            break;
        const int width = (inRow - 1) * pitch + panelSize.width();
        // Each row is centred by its own width; one too wide for the area starts at its left edge.
        const int left = area.left() + std::max(0, (area.width() - width) / 2);
        for (int column = 0; column < inRow; ++column)
            places.emplace_back(left + column * pitch, top + row * rowPitch);
    }
    return places;
}

qint64 areaOf(const QRegion& region) {
    qint64 total = 0;
    for (const QRect& rect : region)
        total += qint64(rect.width()) * rect.height();
    return total;
}

// The parts of the area beside a rectangle: above, below, left and right of it.
std::vector<QRect> besides(const QRect& area, const QRect& keepClear) {
    if (keepClear.isEmpty() || !keepClear.intersects(area))
        return {};
    // QRect's right and bottom are the last pixels inside, hence the steps of one. Where keepClear
    // reaches the area's edge a part comes out empty or negative, and GridPlaces drops it.
    return {QRect(area.topLeft(), QPoint(area.right(), keepClear.top() - 1)),
            QRect(QPoint(area.left(), keepClear.bottom() + 1), area.bottomRight()),
            QRect(area.topLeft(), QPoint(keepClear.left() - 1, area.bottom())),
            QRect(QPoint(keepClear.right() + 1, area.top()), area.bottomRight())};
}

// What makes one grid better than another, most important first.
struct GridScore {
    // The defaulted comparison takes the fields in this order, and false sorts before true, so one
    // covered strip outweighs any hidden area. Moving a field changes which grid wins.
    bool stripsHidden = true;
    qint64 hidden = 0;
    qint64 coversKeepClear = 0;
    auto operator<=>(const GridScore&) const = default;
};

QRegion stripRegion(QPoint topLeft) {
    return PanelRegion(topLeft).intersected(PanelStripRect().translated(topLeft));
}

GridScore scoreOf(const std::vector<QPoint>& places, const QRect& keepClear) {
    GridScore score{!StripsInSight(places), HiddenPanelArea(places), 0};
    if (!keepClear.isEmpty()) {
        QRegion panels;
        for (QPoint place : places)
            panels += PanelRegion(place);
        score.coversKeepClear = areaOf(panels.intersected(keepClear));
    }
    return score;
}

}  // namespace

QRegion PanelRegion(QPoint topLeft) {
    return QRegion(PanelShape().translated(topLeft), Qt::OddEvenFill)
        .intersected(QRect(topLeft, panelSize));
}

qint64 HiddenPanelArea(const std::vector<QPoint>& places) {
    qint64 hidden = 0;
    QRegion above;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        const QRegion panel = PanelRegion(*place);
        // Measured against the union of the panels above, so a pixel under two of them counts once
        // for this panel.
        hidden += areaOf(panel.intersected(above));
        above += panel;
    }
    return hidden;
}

bool StripsInSight(const std::vector<QPoint>& places) {
    QRegion above;
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        // Tested before the panel joins the region above, or it would hide its own strip.
        if (stripRegion(*place).intersects(above))
            return false;
        above += PanelRegion(*place);
    }
    return true;
}

std::vector<QPoint> GridPlaces(int count, const QRect& area, const QRect& keepClear) {
    if (count <= 0)
        return {};
    std::vector<QRect> layoutAreas{area};
    for (const QRect& part : besides(area, keepClear)) {
        if (part.width() > 0 && part.height() > 0)
            layoutAreas.push_back(part);
    }
    std::vector<QPoint> best;
    GridScore bestScore;
    for (const QRect& layoutArea : layoutAreas) {
        for (int rows = 1; rows <= count; ++rows) {
            // A count of rows that leaves one empty is the same grid as a smaller one.
            const int columns = (count + rows - 1) / rows;
            // With 5 panels, 4 rows take 2 columns, which need just 3 rows, so 4 is skipped. One
            // row always passes, so best gets filled.
            if ((count + columns - 1) / columns != rows)
                continue;
            std::vector<QPoint> places = gridOfRows(count, rows, layoutArea);
            // Clamped to the whole area, not to layoutArea: in a part smaller than a panel this
            // can leave panels over keepClear, which the score then weighs.
            for (QPoint& place : places)
                place = KeepPanelInside(place, area);
            const GridScore score = scoreOf(places, keepClear);
            // Strictly less, so on equal scores the earlier try stays: the whole area before its
            // parts, fewer rows before more.
            if (best.empty() || score < bestScore) {
                best = std::move(places);
                bestScore = score;
            }
        }
    }
    return best;
}

QPoint KeepPanelInside(QPoint topLeft, const QRect& area) {
    // Uses left plus width because QRect::right() is one pixel less. The max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    const int right = std::max(area.left(), area.left() + area.width() - panelSize.width());
    const int bottom = std::max(area.top(), area.top() + area.height() - panelSize.height());
    return QPoint(std::clamp(topLeft.x(), area.left(), right),
                  std::clamp(topLeft.y(), area.top(), bottom));
}

QPoint PlaceOnScreens(const ScreenPlace& place, const std::vector<ScreenArea>& screens,
                      int primary) {
    const auto named = std::find_if(screens.begin(), screens.end(),
                                    [&](const ScreenArea& s) { return s.name == place.screen; });
    const ScreenArea& screen = named != screens.end() ? *named : screens.at(primary);
    return KeepPanelInside(screen.geometry.topLeft() + place.offset, screen.available);
}

ScreenPlace ScreenPlaceOf(QPoint topLeft, const std::vector<ScreenArea>& screens, int primary) {
    const QRect panel(topLeft, panelSize);
    const ScreenArea* best = &screens.at(primary);
    qint64 bestCover = 0;
    for (const ScreenArea& screen : screens) {
        const QRect cover = panel.intersected(screen.geometry);
        const qint64 area = qint64(cover.width()) * cover.height();
        // With a strict test starting from 0, a panel off every screen stays with the primary, and
        // of equal covers the first screen listed wins.
        if (area > bestCover) {
            best = &screen;
            bestCover = area;
        }
    }
    return {best->name, topLeft - best->geometry.topLeft()};
}

std::vector<QPoint> SpreadMovedPlaces(std::vector<QPoint> places, const std::vector<bool>& moved,
                                      const QRect& area) {
    // Places a few pixels apart, tried nearest first.
    constexpr int step = 8;
    const QPoint first = KeepPanelInside(area.topLeft(), area);
    const QPoint last = KeepPanelInside(area.bottomRight(), area);
    // Places change as the loop runs, so later panels are measured against the new spots of
    // earlier ones.
    for (std::size_t i = 0; i < places.size() && i < moved.size(); ++i) {
        if (!moved[i])
            continue;
        QRegion others;
        for (std::size_t j = 0; j < places.size(); ++j) {
            if (j != i)
                others += PanelRegion(places[j]);
        }
        const auto covered = [&](QPoint place) {
            return areaOf(PanelRegion(place).intersected(others));
        };
        qint64 least = covered(places[i]);
        if (least == 0)
            continue;
        std::vector<QPoint> candidates;
        for (int y = first.y(); y <= last.y(); y += step) {
            for (int x = first.x(); x <= last.x(); x += step)
                candidates.emplace_back(x, y);
        }
        // Steps of 8 can miss the far corner: with x from 0 to 100 the last step is 96, so the
        // corner itself is added.
        candidates.push_back(last);
        const QPoint from = places[i];
        std::stable_sort(candidates.begin(), candidates.end(), [from](QPoint a, QPoint b) {
            return (a - from).manhattanLength() < (b - from).manhattanLength();
        });
        // A candidate must cover strictly less than the best so far, so the nearest of equals
        // wins; without any improvement the panel stays where it is.
        for (QPoint candidate : candidates) {
            const qint64 cover = covered(candidate);
            if (cover < least) {
                least = cover;
                places[i] = candidate;
                if (cover == 0)
                    break;
            }
        }
    }
    return places;
}
