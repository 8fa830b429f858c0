#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QWindow;
class TForm;

// Watches the stage and the forms on it: hides the pointer after a spell without movement over
// them and shows it at the next movement, and turns Ctrl+Q there into the exit it is given.
class StageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int idleMs = 3000;

    explicit StageWatch(std::function<void()> exit);
    ~StageWatch() override;
    void watch(TForm* form);
    void watchWindow(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isWatched(QObject* object) const;
    void hidePointer();
    void showPointer();

    std::function<void()> m_exit;
    std::vector<TForm*> m_forms;
    std::vector<QPointer<QWindow>> m_windows;
    QTimer m_idle;
    bool m_hidden = false;
};
