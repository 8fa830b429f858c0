/*
 * Sets up a borderless black form, covers one screen with it, and from then on holds the screen
 * savers off until it is destroyed. Pointer hiding, the exit key and the stacking are left to the
 * StageWatch, with which each held window is registered.
 */
#include "shell/Stage.h"

#include "platform/ScreenSaverSuspend.h"
#include "shell/ScreenSaverInhibitor.h"
#include "shell/StageWatch.h"

#include <QScreen>

TStage::TStage(TComponent* AOwner, QScreen* screen, std::function<void()> exit)
    : TForm(AOwner), m_screen(screen), m_watch(std::make_unique<StageWatch>(std::move(exit))) {
    SetName(QStringLiteral("Stage"));
    SetCaption(QStringLiteral("KELVOR Console Stage"));
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetColor(clBlack);
    m_watch->watchStage(this);
}

// Defined here because the header only declares the types its unique_ptr members must delete.
TStage::~TStage() = default;

void TStage::Open() {
    // The full geometry, not the available area, so desktop panels are covered too.
    const QRect area = m_screen->geometry();
    SetClientSize(area.width(), area.height());
    MoveTo(area.left(), area.top());
    SetScreen(m_screen);
    SetWindowState(TWindowState::wsFullScreen);
    Show();
    m_suspend = std::make_unique<ScreenSaverSuspend>();
    m_inhibitor = std::make_unique<ScreenSaverInhibitor>(QStringLiteral("kelvor-console"),
                                                         QStringLiteral("The console is on stage"));
}

void TStage::Hold(TForm* form) {
    form->SetPopupParent(this);
    m_watch->watch(form);
}

void TStage::HoldWindow(const TPictureWindow& window) {
    m_watch->watchWindow(window);
}
