#pragma once

#include "platform/ShortCut.h"

class TForm;

// Watches the stage and the forms on it: hides the pointer after a spell without movement over
// them and shows it at the next movement, and turns Ctrl+Q there into File > Exit.
class StageWatch {
public:
    static constexpr int idleMs = 3000;

    StageWatch();
    void watch(TForm* form);

private:
    TIdlePointer m_pointer;
    TApplicationShortCut m_exit;
};
