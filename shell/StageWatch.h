#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QWindow;
class TForm;

// Watches the stage and the forms on it: hides the pointer after a spell without movement over
// them and shows it at the next movement, and turns Ctrl+Q there into File > Exit.
class StageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int idleMs = 3000;

    StageWatch();
    ~StageWatch() override;
    void watch(TForm* form);
    void watchWindow(QWindow* window);
    bool pointerHidden() const { return m_hidden; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isWatched(QObject* object) const;
    void pointerMoved();
    void hidePointer();
    void showPointer();

    std::vector<TForm*> m_forms;
    std::vector<QPointer<QWindow>> m_windows;
    QTimer m_idle;
    bool m_hidden = false;
};
