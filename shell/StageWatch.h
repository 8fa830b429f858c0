#pragma once

#include "platform/InputWatch.h"

#include <functional>

class TForm;
class TPictureWindow;

// Watches the stage and the windows on it: hides the pointer after a spell without movement
// over them and shows it at the next movement, turns Ctrl+Q there into the exit it is given,
// and keeps the stage under the windows on it when one of them takes the focus.
class StageWatch {
public:
    static constexpr int idleMs = 3000;

    explicit StageWatch(std::function<void()> exit);
    // The stage itself, kept under the windows on it.
    void watchStage(TForm* stage);
    void watch(TForm* form);
    void watchWindow(const TPictureWindow& window);

private:
    TIdlePointer m_pointer;
    TApplicationShortCut m_exit;
    TFocusWatch m_focus;
    TForm* m_stage = nullptr;
};
