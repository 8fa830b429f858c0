#include "shell/StageWatch.h"

#include "platform/Form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

StageWatch::StageWatch(std::function<void()> exit) : m_exit(std::move(exit)) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs);
    connect(&m_idle, &QTimer::timeout, this, &StageWatch::hidePointer);
    qApp->installEventFilter(this);
    m_idle.start();
}

StageWatch::~StageWatch() {
    qApp->removeEventFilter(this);
    showPointer();
}

void StageWatch::watchStage(TForm* stage) {
    m_stage = stage;
    m_forms.push_back(stage);
}

void StageWatch::watch(TForm* form) {
    m_forms.push_back(form);
}

void StageWatch::watchWindow(QWindow* window) {
    m_windows.emplace_back(window);
}

bool StageWatch::isWatched(QObject* object) const {
    return std::any_of(
               m_forms.begin(), m_forms.end(),
               [object](TForm* form) { return form->Window()->windowHandle() == object; }) ||
           std::any_of(m_windows.begin(), m_windows.end(),
                       [object](const QPointer<QWindow>& window) { return window == object; });
}

bool StageWatch::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches a window before its widgets: look at it there once.
    if (!qobject_cast<QWindow*>(watched))
        return false;
    // A window manager may lift a full-screen window over the other windows it owns when one
    // of them takes the focus (xfwm4 does): the stage goes back under them.
    if (event->type() == QEvent::FocusIn && isWatched(watched) && m_stage &&
        watched != m_stage->Window()->windowHandle()) {
        QMetaObject::invokeMethod(
            this, [this] { m_stage->Window()->lower(); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::MouseMove) {
        // A move anywhere in the program brings the pointer back; only the stage's windows
        // start the count to hiding it again.
        showPointer();
        if (isWatched(watched))
            m_idle.start();
    } else if (event->type() == QEvent::KeyPress && isWatched(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier) {
            m_exit();
            return true;
        }
    }
    return false;
}

void StageWatch::hidePointer() {
    if (m_hidden)
        return;
    m_hidden = true;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
}

void StageWatch::showPointer() {
    if (!m_hidden)
        return;
    m_hidden = false;
    QGuiApplication::restoreOverrideCursor();
}
