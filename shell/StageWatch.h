#pragma once

#include "platform/ShortCut.h"

#include <functional>

class TForm;
class TPictureWindow;

// Watches the stage and the windows on it: hides the pointer after a spell without movement
// over them and shows it at the next movement, and turns Ctrl+Q there into the exit it is given.
class StageWatch {
public:
    static constexpr int idleMs = 3000;

    explicit StageWatch(std::function<void()> exit);
    void watch(TForm* form);
    void watchWindow(const TPictureWindow& window);

private:
    TIdlePointer m_pointer;
    TApplicationShortCut m_exit;
};
