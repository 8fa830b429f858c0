/*
 * Loads the controls' pictures into bitmaps that the caller owns, and draws the dotted design box.
 * An opaque picture keeps whatever transparency setting loading left.
 */
#include "controls/ControlArt.h"

std::unique_ptr<TBitmap> loadControlBitmap(const char* name, BitmapDrawing drawing) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(HInstance, QString::fromLatin1(name));
    if (drawing == BitmapDrawing::Transparent)
        bitmap->SetTransparent(true);
    bitmap->FreeImage();
    return bitmap;
}

void drawDesignOutline(TCanvas* canvas, int width, int height) {
    // The pen and brush styles are not restored afterwards.
    canvas->Pen()->SetStyle(TPenStyle::psDot);
    canvas->Brush()->SetStyle(TBrushStyle::bsClear);
    canvas->Rectangle(0, 0, width, height);
}
