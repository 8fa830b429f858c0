#pragma once

#include "panels/Layout.h"
#include "panels/PanelRing.h"
#include "platform/Form.h"

#include <array>
#include <vector>

class TBitBtn;
class TImage;
class TPanel;
class TYellowLight;

// What the six console panels share: the trapezoid window, the picture, the button strip that
// appears over the top bevel, dragging by the strip, the ring of neighbours, print and hide.
class TPanelFrame : public TForm {
public:
    KELVOR_CLASS_NAME(TPanelFrame)

    // 1 to 6.
    int Number() const { return m_number; }

    void ShowButtons(bool Visible);
    // Sets every lamp of the panel at random, in component order, one draw per lamp.
    void RandomizeLights();

    TImage* ImageBase = nullptr;
    TPanel* Panel_Buttons = nullptr;
    TBitBtn* BitBtn_GoLeft = nullptr;
    TBitBtn* BitBtn_Print = nullptr;
    TBitBtn* BitBtn_Exit = nullptr;
    TBitBtn* BitBtn_GoRight = nullptr;

    int DragStartX = -1;
    int DragStartY = -1;

    void FormCreate(TObject* Sender);
    void FormDeactivate(TObject* Sender);
    void ImageBaseMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Panel_ButtonsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                int Y);
    void Panel_ButtonsMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void Panel_ButtonsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                              int Y);
    void BitBtn_GoLeftClick(TObject* Sender);
    void BitBtn_GoRightClick(TObject* Sender);
    void BitBtn_PrintClick(TObject* Sender);
    void BitBtn_ExitClick(TObject* Sender);

protected:
    TPanelFrame(TComponent* AOwner, int number);
    // Builds the panel's controls from its layout table and hooks the frame's handlers.
    void LoadLayout(std::span<const LayoutRow> rows);
    // The control of the panel's layout with that name and kind; raises on a miss.
    template <class T>
    T* Find(const QString& name) const {
        return LayoutControl<T>(this, name);
    }
    template <class T>
    T* Find(const char* name) const {
        return Find<T>(QString::fromLatin1(name));
    }

private:
    void HookFrame();
    void navigateTo(TPanelFrame* target);

    int m_number;
    // The lamps among the components, in component order, and the components they were
    // found among.
    std::vector<TYellowLight*> m_lamps;
    std::uint64_t m_lampsFoundIn = ~std::uint64_t(0);
};
