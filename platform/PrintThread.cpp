#include "platform/PrintThread.h"

#include <QCoreApplication>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class Watch;

// What the print thread and the window thread share about one piece of work.
struct Outcome {
    std::atomic_bool abandoned{false};
    std::mutex mutex;
    // The window thread's receiver of the outcome; null once it no longer waits (guarded by
    // mutex, so that the print thread never posts to a receiver being destroyed).
    Watch* watch = nullptr;
};

struct Task {
    PrintThread::Work work;
    std::shared_ptr<Outcome> outcome;
};

// One print thread and its queue.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    std::shared_ptr<Outcome> running;
    // Ends once idle; `stuck` also when it was given up on inside a call of the print system.
    bool retired = false;
    bool stuck = false;
};

// A thread given up on stays in its call until the print system's own timeouts end it; a print
// system that keeps hanging must not collect one such thread per print.
constexpr int kMaxStuckThreads = 2;
std::atomic_int stuckThreads{0};

void report(const std::shared_ptr<Outcome>& outcome, const QString& failure);

void serve(const std::shared_ptr<Worker>& worker) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(worker->mutex);
            worker->wake.wait(lock, [&] { return worker->retired || !worker->tasks.empty(); });
            if (worker->tasks.empty())
                return;
            task = std::move(worker->tasks.front());
            worker->tasks.pop_front();
            if (task.outcome->abandoned)
                continue;
            worker->running = task.outcome;
        }
        const QString failure = task.work(task.outcome->abandoned);
        {
            std::lock_guard lock(worker->mutex);
            worker->running.reset();
            if (worker->stuck) {
                worker->stuck = false;
                --stuckThreads;
            }
        }
        report(task.outcome, failure);
    }
}

std::shared_ptr<Worker> startWorker() {
    auto worker = std::make_shared<Worker>();
    std::thread(serve, worker).detach();
    return worker;
}

// The window thread's side: the thread that takes new work.
class Dispatcher {
public:
    ~Dispatcher() {
        std::lock_guard lock(m_current->mutex);
        m_current->retired = true;
        m_current->wake.notify_all();
    }

    void submit(Task task) {
        std::lock_guard lock(m_current->mutex);
        m_current->tasks.push_back(std::move(task));
        m_current->wake.notify_all();
    }

    // Called when a piece of work was abandoned: if the thread is still inside it, later work
    // moves to a fresh thread.
    void abandoned() {
        std::deque<Task> waiting;
        {
            std::lock_guard lock(m_current->mutex);
            if (!m_current->running || !m_current->running->abandoned ||
                stuckThreads >= kMaxStuckThreads)
                return;
            m_current->retired = true;
            m_current->stuck = true;
            ++stuckThreads;
            waiting.swap(m_current->tasks);
            m_current->wake.notify_all();
        }
        m_current = startWorker();
        for (Task& task : waiting)
            submit(std::move(task));
    }

private:
    std::shared_ptr<Worker> m_current = startWorker();
};

Dispatcher& dispatcher() {
    static Dispatcher instance;
    return instance;
}

// Waits on the window thread for one outcome, and gives up on it when the bound passes.
class Watch : public QObject {
public:
    Watch(std::shared_ptr<Outcome> outcome, std::chrono::milliseconds bound, QString late,
          PrintThread::Done done)
        : QObject(QCoreApplication::instance()),
          m_outcome(std::move(outcome)),
          m_late(std::move(late)),
          m_done(std::move(done)) {
        m_outcome->watch = this;
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { expire(); });
        m_timer.start(bound);
    }
    ~Watch() override { detach(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void finish(const QString& failure) {
        // The outcome may be posted just as the bound passes; only the first counts.
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        detach();
        const PrintThread::Done done = std::move(m_done);
        deleteLater();
        if (done)
            done(failure);
    }

private:
    void expire() {
        m_outcome->abandoned = true;
        dispatcher().abandoned();
        finish(m_late);
    }

    void detach() {
        std::lock_guard lock(m_outcome->mutex);
        m_outcome->watch = nullptr;
    }

    std::shared_ptr<Outcome> m_outcome;
    QString m_late;
    PrintThread::Done m_done;
    QTimer m_timer;
    bool m_finished = false;
};

void report(const std::shared_ptr<Outcome>& outcome, const QString& failure) {
    std::lock_guard lock(outcome->mutex);
    if (Watch* watch = outcome->watch)
        QMetaObject::invokeMethod(
            watch, [watch, failure] { watch->finish(failure); }, Qt::QueuedConnection);
}

}  // namespace

void PrintThread::Run(Work work, std::chrono::milliseconds bound, const QString& late, Done done) {
    auto outcome = std::make_shared<Outcome>();
    new Watch(outcome, bound, late, std::move(done));
    dispatcher().submit(Task{std::move(work), std::move(outcome)});
}
