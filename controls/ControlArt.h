#pragma once

#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <memory>

enum class BitmapDrawing { Opaque, Transparent };

// Loads one of the controls' pictures from the program's resources. A missing resource throws
// EResNotFound out of the control's constructor, so the control is never half made.
std::unique_ptr<TBitmap> loadControlBitmap(const char* name, BitmapDrawing drawing);

// The dotted box a control shows around itself while a form designer holds it, drawn with an
// empty brush so that the picture drawn next stays visible inside it.
void drawDesignOutline(TCanvas* canvas, int width, int height);
