/*
 * Gives every panel its window shape, button strip, dragging and navigation. A derived constructor
 * must call LoadLayout, which builds the controls, fills the member pointers and then attaches the
 * handlers that use them. Moving over the strip reveals the buttons; moving over the picture or
 * deactivating the window hides them. The arrows pass the window position on to the neighbouring
 * panel, so the console seems to stay in place.
 */
#include "panels/PanelFrame.h"

#include "controls/Yellow.h"
#include "panels/PanelGeometry.h"
#include "platform/BitBtn.h"
#include "platform/Image.h"
#include "platform/Panel.h"
#include "platform/Random.h"

#include <QFont>

TPanelFrame::TPanelFrame(TComponent* AOwner, int number) : TForm(AOwner), m_number(number) {
    static const char* const captions[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetName(QStringLiteral("FormPanel%1").arg(number));
    // The number must be 1 to 6, as it indexes the captions unchecked.
    SetCaption(QString::fromLatin1(captions[number - 1]));
    SetClientSize(PanelClientWidth, PanelClientHeight);
    // The window system places these pop-ups at the screen's top-left corner.
    MoveTo(0, 0);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    SetFont(font);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
}

void TPanelFrame::LoadLayout(std::span<const LayoutRow> rows) {
    BuildLayout(this, rows);
    ImageBase = Find<TImage>("ImageBase");
    Panel_Buttons = Find<TPanel>("Panel_Buttons");
    BitBtn_GoLeft = Find<TBitBtn>("BitBtn_GoLeft");
    BitBtn_Print = Find<TBitBtn>("BitBtn_Print");
    BitBtn_Exit = Find<TBitBtn>("BitBtn_Exit");
    BitBtn_GoRight = Find<TBitBtn>("BitBtn_GoRight");
    // Hooking comes last because it dereferences the pointers found above.
    HookFrame();
}

void TPanelFrame::HookFrame() {
    ImageBase->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        ImageBaseMouseMove(s, sh, x, y);
    };
    Panel_Buttons->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel_ButtonsMouseDown(s, b, sh, x, y);
    };
    Panel_Buttons->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
        Panel_ButtonsMouseMove(s, sh, x, y);
    };
    Panel_Buttons->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel_ButtonsMouseUp(s, b, sh, x, y);
    };
    BitBtn_GoLeft->OnClick = [this](TObject* s) { BitBtn_GoLeftClick(s); };
    BitBtn_Print->OnClick = [this](TObject* s) { BitBtn_PrintClick(s); };
    BitBtn_Exit->OnClick = [this](TObject* s) { BitBtn_ExitClick(s); };
    BitBtn_GoRight->OnClick = [this](TObject* s) { BitBtn_GoRightClick(s); };
}

void TPanelFrame::ShowButtons(bool Visible) {
    BitBtn_GoLeft->SetVisible(Visible);
    BitBtn_Print->SetVisible(Visible);
    BitBtn_Exit->SetVisible(Visible);
    BitBtn_GoRight->SetVisible(Visible);
}

void TPanelFrame::RandomizeLights() {
    // The component list is searched again only when its version has changed; the initial all-ones
    // value makes the first call search. This also keeps pointers to removed lamps from being
    // used.
    if (m_lampsFoundIn != ComponentsVersion()) {
        m_lamps.clear();
        for (int i = 0; i < ComponentCount(); ++i) {
            if (auto* lamp = dynamic_cast<TYellowLight*>(Components(i)))
                m_lamps.push_back(lamp);
        }
        m_lampsFoundIn = ComponentsVersion();
    }
    for (TYellowLight* lamp : m_lamps) {
        // Random(5) yields 0 to 4, so 0 and 1 light the lamp and 2 to 4 darken it: two chances in
        // five of being lit.
        if (Random(5) >= 2)
            lamp->TurnOff();
        else
            lamp->TurnOn();
    }
}

void TPanelFrame::FormCreate(TObject*) {
    SetWindowRgn(PanelShape());
    // A start of -1 means that no drag is under way.
    DragStartX = -1;
    DragStartY = -1;
}

void TPanelFrame::FormDeactivate(TObject*) {
    ShowButtons(false);
}

void TPanelFrame::ImageBaseMouseMove(TObject*, TShiftState, int, int) {
    ShowButtons(false);
}

void TPanelFrame::Panel_ButtonsMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    // Where the window system moves the windows itself, the strip hands it the drag.
    if (StartWindowSystemMove())
        return;
    DragStartX = X;
    DragStartY = Y;
}

void TPanelFrame::Panel_ButtonsMouseMove(TObject*, TShiftState, int X, int Y) {
    ShowButtons(true);
    if (DragStartX > -1) {
        // X is relative to the strip, which moves with the window, so adding the offset from the
        // grab point keeps that point under the pointer. Grabbed at 50 with Left at 100, a move to
        // 53 sets Left to 103.
        SetLeft(Left() + X - DragStartX);
        SetTop(Top() + Y - DragStartY);
    }
}

void TPanelFrame::Panel_ButtonsMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    DragStartX = -1;
    DragStartY = -1;
}

void TPanelFrame::navigateTo(TPanelFrame* target) {
    // The target is positioned before it is shown, so it appears where this panel stands.
    target->SetTop(Top());
    target->SetLeft(Left());
    target->Show();
    Hide();
}

void TPanelFrame::BitBtn_GoLeftClick(TObject*) {
    // Left goes to the next higher number, and 6 wraps to 1: 6 % 6 + 1.
    navigateTo(PanelByNumber(m_number % PanelCount + 1));
}

void TPanelFrame::BitBtn_GoRightClick(TObject*) {
    // Right goes to the next lower number; adding PanelCount keeps the remainder from going
    // negative, so 1 gives (1 + 6 - 2) % 6 + 1 = 6.
    navigateTo(PanelByNumber((m_number + PanelCount - 2) % PanelCount + 1));
}

void TPanelFrame::BitBtn_PrintClick(TObject*) {
    // The strip is hidden to stay out of the printout, and comes back even when printing throws.
    Panel_Buttons->Hide();
    try {
        Print();
    } catch (...) {
        Panel_Buttons->Show();
        throw;
    }
    Panel_Buttons->Show();
}

void TPanelFrame::BitBtn_ExitClick(TObject*) {
    Hide();
}
