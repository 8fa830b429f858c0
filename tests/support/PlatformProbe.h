#pragma once

#include "platform/GraphicControl.h"

#include <QColor>
#include <QStringList>

// A windowless control for tests: fills its rectangle with one colour and writes every mouse
// notification it receives into a shared log, as "name:event details".
class PlatformProbe : public TGraphicControl {
public:
    PlatformProbe(TWinControl* parent, const QString& name, const QRect& bounds, QColor colour,
                  QStringList* log);
    KELVOR_CLASS_NAME(PlatformProbe)

    QColor colour;
    // Every rectangle this control painted, in its own coordinates.
    QList<QRect> painted;

protected:
    void Paint() override;

private:
    void record(const QString& entry);

    QStringList* m_log;
};
