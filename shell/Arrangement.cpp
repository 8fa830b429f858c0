#include "shell/Arrangement.h"

#include "panels/PanelGeometry.h"

#include <algorithm>

namespace {

const QSize panelSize(PanelClientWidth, PanelClientHeight);
// The widest gap left between panels when the screen has room to spare.
constexpr int largestGap = 24;

int gapFor(int spare, int count) {
    return std::clamp(spare / (count + 1), 0, largestGap);
}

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

}  // namespace

QRegion PanelRegion(QPoint topLeft) {
    return QRegion(PanelShape().translated(topLeft), Qt::OddEvenFill)
        .intersected(QRect(topLeft, panelSize));
}

std::vector<QPoint> GridPlaces(int count, const QRect& area) {
    if (count <= 0)
        return {};
    const int fitting = std::max(1, area.width() / panelSize.width());
    const int perRow = std::min(fitting, count);
    const int rows = (count + perRow - 1) / perRow;
    // As many rows as needed, the panels shared out as evenly as they go.
    const int columns = (count + rows - 1) / rows;
    const int gap = gapFor(area.width() - columns * panelSize.width(), columns);
    const auto [pitch, top] = rowPitchAndTop(rows, area);

    std::vector<QPoint> places;
    for (int row = 0; row < rows; ++row) {
        const int inRow = panelsInRow(row, count, columns);
        const int width = inRow * panelSize.width() + (inRow - 1) * gap;
        const int left = area.left() + std::max(0, (area.width() - width) / 2);
        for (int column = 0; column < inRow; ++column)
            places.emplace_back(left + column * (panelSize.width() + gap), top + row * pitch);
    }
    return places;
}

QPoint KeepPanelInside(QPoint topLeft, const QRect& area) {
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
        if (area > bestCover) {
            best = &screen;
            bestCover = area;
        }
    }
    return {best->name, topLeft - best->geometry.topLeft()};
}
