#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <vector>

// Where panels go on the screens present: pure geometry over screen rectangles and the
// panel's trapezoid, in the desktop's logical pixels.

// One screen: its name, its whole rectangle and the part not taken by task bars.
struct ScreenArea {
    QString name;
    QRect geometry;
    QRect available;
};

// A place remembered as the screen's name and the offset from that screen's top-left corner.
struct ScreenPlace {
    QString screen;
    QPoint offset;
    bool operator==(const ScreenPlace&) const = default;
};

// What of a panel placed with its top-left corner here can be seen: its trapezoid, cut to its
// window.
QRegion PanelRegion(QPoint topLeft);

// Places for count panels laid out in rows inside area, in ring order, each later panel above
// the ones before it, each row and the rows together centred. Of every count of rows (and the
// columns it takes), laid out on the whole area or on the part of it beside keepClear (the
// launcher), the grid that hides the least of the panels' trapezoids with every strip in sight;
// of grids that hide equally little, the one that covers the least of keepClear. Where panels
// must overlap they do so evenly, every panel still wholly inside the area as far as the area
// is large enough.
std::vector<QPoint> GridPlaces(int count, const QRect& area, const QRect& keepClear = QRect());

// How much of the panels at these places, each above the ones before it, the later ones hide,
// in square pixels of their trapezoids.
qint64 HiddenPanelArea(const std::vector<QPoint>& places);
// Whether every panel's strip is wholly in sight, above it only panels that leave it clear.
bool StripsInSight(const std::vector<QPoint>& places);

// Saved places after each was kept on screen: a panel that had to move (moved) and now covers
// another moves on to the nearest place inside area where it covers the least of the others.
std::vector<QPoint> SpreadMovedPlaces(std::vector<QPoint> places, const std::vector<bool>& moved,
                                      const QRect& area);

// The nearest top-left corner that puts a whole panel inside area (its top-left part when the
// area is smaller than a panel).
QPoint KeepPanelInside(QPoint topLeft, const QRect& area);

// Where a remembered place lands among the screens present: on its own screen, or on the
// primary one when that screen is gone, moved the least distance that keeps it on screen.
// screens must not be empty; primary indexes it.
QPoint PlaceOnScreens(const ScreenPlace& place, const std::vector<ScreenArea>& screens,
                      int primary);

// The screen a panel at topLeft stands on (the one it covers most, else the primary one)
// and its offset there.
ScreenPlace ScreenPlaceOf(QPoint topLeft, const std::vector<ScreenArea>& screens, int primary);
