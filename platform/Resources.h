#pragma once

#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QString>
#include <optional>

// The program's own instance, as resource loads name it.
using HINSTANCE = const void*;
extern const HINSTANCE HInstance;

// Named resources compiled into the program (":/res/NAME").
namespace Resources {

bool Exists(const QString& name);
// The resource's bytes; raises EResNotFound ("Resource %s not found") if it is missing.
QByteArray Data(const QString& name);
// A decoded bitmap resource, shared by every caller; raises EResNotFound if missing.
QImage Image(const QString& name);
// The first image of an icon or cursor file (.ico/.cur), with its transparency as alpha.
// hotSpot receives a cursor's hot spot. A null image when the data is not a valid icon.
QImage DecodeIcon(const QByteArray& data, QPoint* hotSpot = nullptr);
// A cursor resource, or nothing when it is missing or unreadable.
std::optional<QCursor> LoadCursor(HINSTANCE instance, const QString& name);
// Draws src with every pixel of colour key left out; results are shared between callers.
QImage WithTransparentColor(const QImage& src, QRgb key);

// Makes resources look missing, to exercise what happens then.
void SetMissingForTesting(const QStringList& names);

}  // namespace Resources
