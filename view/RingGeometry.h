#pragma once

#include "panels/PanelRing.h"

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <array>

// Where the six panels stand in the console view: each panel's window turned and placed round a
// hexagon, narrow side inward, Panel One at the bottom and the others clockwise on screen.
//
// The panels' legs stand at about 61 degrees to the wide side, not 60, so the six faces cannot
// all meet: the narrow sides are the sides of the inner hexagon (202 pixels, so the inner corners
// meet), and what is left over opens as a thin wedge at each outer corner, the same at all six.
namespace Ring {

// Inner hexagon: its side is the panel's narrow side; its apothem, centre to side.
constexpr double InnerSide = 202.0;
constexpr double InnerApothem = 174.92855684535903;  // InnerSide * sqrt(3) / 2
// The panels' wide sides lie on the outer hexagon, one panel height further out.
constexpr double OuterApothem = InnerApothem + 358.0;
// Where the narrow side's middle lies in a panel's window.
constexpr double NarrowMiddleX = 297.0;

// Each panel's window pixels into ring units (one unit a window pixel, origin at the ring's
// centre, y down), index 0 for Panel One.
std::array<QTransform, PanelCount> PanelToRing();
// What a panel's window shows: its region cut to the window's rectangle.
QPolygonF PanelOutline();
// The bounding rectangle of the six outlines in ring units.
QRectF RingBounds();

// The ring fitted into a view of a given size: scaled to fit within the margin and centred.
struct Placement {
    QSizeF viewSize;
    double scale = 1.0;
    std::array<QTransform, PanelCount> panelToView;
    std::array<QTransform, PanelCount> viewToPanel;
    // Each panel's outline in view coordinates, for finding the panel under a point.
    std::array<QPolygonF, PanelCount> outlines;
};
Placement Fit(const QSizeF& viewSize, double margin = 0.02);

// The index of the panel whose outline holds a view point, or -1.
int PanelAt(const Placement& placement, const QPointF& viewPoint);

// The whole-number multiple a panel picture is drawn at before it is turned and scaled down to
// the view: the scale rounded up, so that the last step never enlarges.
int PixelMultiple(double scale);

}  // namespace Ring
