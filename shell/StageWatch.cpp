#include "shell/StageWatch.h"

StageWatch::StageWatch(std::function<void()> exit)
    : m_pointer(idleMs), m_exit(Qt::CTRL | Qt::Key_Q, std::move(exit)) {}

void StageWatch::watch(TForm* form) {
    m_pointer.Watch(form);
    m_exit.Watch(form);
}

void StageWatch::watchWindow(const TPictureWindow& window) {
    m_pointer.Watch(window);
    m_exit.Watch(window);
}
