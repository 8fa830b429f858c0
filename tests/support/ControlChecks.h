#pragma once

#include <QRect>
#include <QString>
#include <functional>

class QImage;
class TForm;

// Checks shared by the control suites.

// Builds a control with one of its pictures missing: make must fail with the platform's
// "Resource <name> not found", and the form must keep no component or child of it.
void verifyNotCreatedWithout(TForm* form, const QString& resource,
                             const std::function<void()>& make);

// The black pixels along the top edge of a control's rectangle in a shot.
int blackOnTopEdge(const QImage& shot, const QRect& control);

// The dotted outline a control draws while a designer holds it: a quarter of its top edge or
// more is black, but not all of it.
void verifyDottedTopEdge(const QImage& shot, const QRect& control);
