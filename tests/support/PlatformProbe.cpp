/*
 * A control that turns what happens to it into data a test can compare. The handlers set in the
 * constructor format their event and pass it to record, which puts the control's name in front, so
 * probes sharing one log show the order of events across controls. A left press at 3,4 on a probe
 * named "a" is logged as "a:down L 3,4".
 */
#include "tests/support/PlatformProbe.h"

#include "platform/WinControl.h"

#include <QPainter>

namespace {

QString buttonName(TMouseButton button) {
    switch (button) {
        case TMouseButton::mbLeft:
            return QStringLiteral("L");
        case TMouseButton::mbRight:
            return QStringLiteral("R");
        // Any button other than left or right is logged as M.
        default:
            return QStringLiteral("M");
    }
}

QString point(TShiftState shift, int x, int y) {
    QString text = QStringLiteral("%1,%2").arg(x).arg(y);
    if (shift & ssDouble)
        text += QStringLiteral(" dbl");
    return text;
}

}  // namespace

PlatformProbe::PlatformProbe(TWinControl* parent, const QString& name, const QRect& bounds,
                             QColor colour, QStringList* log)
    : TGraphicControl(parent), colour(colour), m_log(log) {
    SetName(name);
    SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    SetParent(parent);
    OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        record(QStringLiteral("down %1 %2").arg(buttonName(button), point(shift, x, y)));
    };
    OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
        record(QStringLiteral("move %1").arg(point(shift, x, y)));
    };
    OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        record(QStringLiteral("up %1 %2").arg(buttonName(button), point(shift, x, y)));
    };
    OnClick = [this](TObject*) { record(QStringLiteral("click")); };
    OnDblClick = [this](TObject*) { record(QStringLiteral("dblclick")); };
}

void PlatformProbe::Paint() {
    // Notes the rectangle asked for, though the fill below covers the whole client area.
    painted.append(PaintRect());
    Canvas()->Painter()->fillRect(ClientRect(), colour);
}

void PlatformProbe::record(const QString& entry) {
    // A null log is allowed and drops the entries. The log is not owned and must outlive the
    // probe.
    if (m_log)
        m_log->append(Name() + QLatin1Char(':') + entry);
}
