#include "shell/StageWatch.h"

#include "platform/Menus.h"
#include "shell/Main.h"

StageWatch::StageWatch()
    : m_pointer(idleMs),
      m_exit(Qt::CTRL | Qt::Key_Q, [] { MainForm->MenuItem_File_Exit->Click(); }) {}

void StageWatch::watch(TForm* form) {
    m_pointer.Watch(form);
    m_exit.Watch(form);
}
