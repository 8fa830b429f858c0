#pragma once

#include "platform/Form.h"

#include <functional>
#include <memory>

class QScreen;
class ScreenSaverInhibitor;
class ScreenSaverSuspend;
class StageWatch;
class TPictureWindow;

// The stage: a plain black window filling one screen under the panels, with no task-bar entry.
// While it is up the pointer hides when idle over it and the windows it holds, Ctrl+Q there asks
// to exit, and the screen saver is held off: the X server's own, and the desktop's over D-Bus.
class TStage : public TForm {
public:
    // exit is the launcher's File > Exit, which Ctrl+Q on the stage and its forms takes.
    TStage(TComponent* AOwner, QScreen* screen, std::function<void()> exit);
    ~TStage() override;
    KELVOR_CLASS_NAME(TStage)

    // Covers the screen and comes up; the windows given later stay above it.
    void Open();
    // Keeps a form above the stage and lets it share the stage's pointer and keys.
    void Hold(TForm* form);
    // Lets another window of the program that stands on the stage (the console view filling it)
    // share the stage's pointer and keys.
    void HoldWindow(const TPictureWindow& window);

private:
    QScreen* m_screen;
    std::unique_ptr<StageWatch> m_watch;
    std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
    std::unique_ptr<ScreenSaverSuspend> m_suspend;
};
