#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QWindow;
class TForm;

// Watches the stage and the forms on it: hides the pointer after a spell without movement over
// them and shows it at the next movement, turns Ctrl+Q there into the exit it is given, and
// keeps the stage under the forms when one of them takes the focus.
class StageWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int idleMs = 3000;

    explicit StageWatch(std::function<void()> exit);
    ~StageWatch() override;
    // The stage itself, kept under the forms on it.
    void watchStage(TForm* stage);
    void watch(TForm* form);
    void watchWindow(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isWatched(QObject* object) const;
    void hidePointer();
    void showPointer();

    std::function<void()> m_exit;
    TForm* m_stage = nullptr;
    std::vector<TForm*> m_forms;
    std::vector<QPointer<QWindow>> m_windows;
    QTimer m_idle;
    bool m_hidden = false;
};
