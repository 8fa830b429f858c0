/*
 * Watches keys, pointer moves and focus across the program through event filters on the
 * application object, which must exist first. Each public class owns a Filter that installs itself
 * when built and removes itself when destroyed; Watch adds a window's widget to the filter's
 * WindowSet. Shortcut and focus handlers are queued to run from the event loop, while the pointer
 * is hidden and shown directly.
 */
#include "platform/InputWatch.h"

#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/PictureWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Top-level windows of the program, named by their widgets: a window is found by the native
// window that input reaches first.
class WindowSet {
public:
    void add(QWidget* window) { m_windows.emplace_back(window); }
    bool empty() const { return m_windows.empty(); }
    // The native window is looked up at each call because a widget may get one only when first
    // shown; until then its handle is null and matches no window. Destroyed widgets turn null in
    // their QPointer and are skipped.
    bool contains(const QObject* native) const {
        return std::any_of(
            m_windows.begin(), m_windows.end(),
            [native](const QPointer<QWidget>& w) { return w && w->windowHandle() == native; });
    }

private:
    std::vector<QPointer<QWidget>> m_windows;
};

}  // namespace

class TApplicationShortCut::Filter : public QObject {
public:
    Filter(QKeyCombination keys, std::function<void()> handler)
        : m_keys(keys), m_handler(std::move(handler)) {
        qApp->installEventFilter(this);
    }
    ~Filter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Input reaches a window before its widgets: look at it there once.
        if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched))
            return false;
        // Entries are not removed, so after the first Watch the key no longer counts program-wide,
        // even once that window is gone.
        if (!m_windows.empty() && !m_windows.contains(watched))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers must match exactly: with plain F9 as m_keys, Ctrl+F9 passes through.
        if (QKeyCombination(key->modifiers(), Qt::Key(key->key())) != m_keys)
            return false;
        // With this as context, Qt drops the queued call if the filter is destroyed before it
        // runs.
        QMetaObject::invokeMethod(
            this, [this] { Guard(m_handler); }, Qt::QueuedConnection);
        return true;
    }

    WindowSet m_windows;

private:
    QKeyCombination m_keys;
    std::function<void()> m_handler;
};

TApplicationShortCut::TApplicationShortCut(QKeyCombination keys, std::function<void()> handler)
    : m_filter(std::make_unique<Filter>(keys, std::move(handler))) {}

TApplicationShortCut::~TApplicationShortCut() = default;

void TApplicationShortCut::Watch(TForm* form) {
    m_filter->m_windows.add(form->Window());
}

void TApplicationShortCut::Watch(const TPictureWindow& window) {
    m_filter->m_windows.add(window.Widget());
}

class TIdlePointer::Filter : public QObject {
public:
    explicit Filter(int idleMs) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleMs);
        connect(&m_idle, &QTimer::timeout, this, [this] { hide(); });
        qApp->installEventFilter(this);
        m_idle.start();
    }
    ~Filter() override {
        qApp->removeEventFilter(this);
        // A pointer still hidden here would stay blank, since the blank cursor is popped only by
        // show.
        show();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseMove || !qobject_cast<QWindow*>(watched))
            return false;
        // A move anywhere in the program brings the pointer back; only the watched windows
        // start the count to hiding it again.
        show();
        // An unwatched move leaves a running count alone: with 3000 ms, a watched move at 0 and an
        // unwatched one at 2000 still hide the pointer at 3000.
        if (m_windows.contains(watched))
            m_idle.start();
        return false;
    }

    WindowSet m_windows;

private:
    void hide() {
        if (m_hidden)
            return;
        m_hidden = true;
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    }
    void show() {
        if (!m_hidden)
            return;
        m_hidden = false;
        QGuiApplication::restoreOverrideCursor();
    }

    QTimer m_idle;
    // Override cursors form a stack, so this flag keeps each push matched by just one pop.
    bool m_hidden = false;
};

TIdlePointer::TIdlePointer(int idleMs) : m_filter(std::make_unique<Filter>(idleMs)) {}

TIdlePointer::~TIdlePointer() = default;

void TIdlePointer::Watch(TForm* form) {
    m_filter->m_windows.add(form->Window());
}

void TIdlePointer::Watch(const TPictureWindow& window) {
    m_filter->m_windows.add(window.Widget());
}

class TFocusWatch::Filter : public QObject {
public:
    explicit Filter(std::function<void()> handler) : m_handler(std::move(handler)) {
        qApp->installEventFilter(this);
    }
    ~Filter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // An empty set matches nothing here, unlike the shortcut's, so no focus change is reported
        // before Watch.
        if (event->type() == QEvent::FocusIn && qobject_cast<QWindow*>(watched) &&
            m_windows.contains(watched)) {
            QMetaObject::invokeMethod(
                this, [this] { Guard(m_handler); }, Qt::QueuedConnection);
        }
        return false;
    }

    WindowSet m_windows;

private:
    std::function<void()> m_handler;
};

TFocusWatch::TFocusWatch(std::function<void()> handler)
    : m_filter(std::make_unique<Filter>(std::move(handler))) {}

TFocusWatch::~TFocusWatch() = default;

void TFocusWatch::Watch(TForm* form) {
    m_filter->m_windows.add(form->Window());
}

void TFocusWatch::Watch(const TPictureWindow& window) {
    m_filter->m_windows.add(window.Widget());
}
