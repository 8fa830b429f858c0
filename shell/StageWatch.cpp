#include "shell/StageWatch.h"

#include "platform/Form.h"

StageWatch::StageWatch(std::function<void()> exit)
    : m_pointer(idleMs),
      m_exit(Qt::CTRL | Qt::Key_Q, std::move(exit)),
      // A window manager may lift a full-screen window over the other windows it owns when one
      // of them takes the focus (xfwm4 does): the stage goes back under them.
      m_focus([this] {
          if (m_stage)
              m_stage->SendToBack();
      }) {}

void StageWatch::watchStage(TForm* stage) {
    m_stage = stage;
    m_pointer.Watch(stage);
    m_exit.Watch(stage);
}

void StageWatch::watch(TForm* form) {
    m_pointer.Watch(form);
    m_exit.Watch(form);
    m_focus.Watch(form);
}

void StageWatch::watchWindow(const TPictureWindow& window) {
    m_pointer.Watch(window);
    m_exit.Watch(window);
    m_focus.Watch(window);
}
