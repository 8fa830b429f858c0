#pragma once

#include "remote/ChangeReporter.h"
#include "remote/ChangeSchedule.h"
#include "remote/PendingChanges.h"
#include "remote/ProblemLog.h"
#include "remote/StateRequests.h"
#include "remote/TargetTable.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

// Show control without a transport: what senders ask for is applied at most once per frame,
// the latest value per target in the order of last arrival; timed changes wait in the schedule
// for their time; state requests wait apart and are answered after the frame's changes; every
// change, whatever its cause, goes to the reporter. Transports hand requests in and listen.
class RemoteCore : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since 1970

    // Changes due together; a due time at or before now means at once.
    struct Group {
        std::int64_t dueMs = 0;
        std::vector<TargetChange> changes;
    };

    // By default the clock is the system's.
    RemoteCore(const TargetTable& table, ProblemLog& log, Clock clock = {});

    // What one packet or message asks for, taken whole or refused whole. State requests among
    // the changes are answered through the request's answer.
    void submit(std::vector<Group> groups, const StateRequest& from);
    // Hands every later change to the listener.
    void listen(ChangeReporter::Listener listener);
    // A target, or something that is no target (-1), may have changed.
    void changed(int target);
    // Applies what has fallen due by the clock; the schedule's timer calls it.
    void runDue();

    static constexpr int FrameMs = 16;

private:
    void enqueue(const std::vector<TargetChange>& changes, const StateRequest& from);
    void startSchedule();
    void applyFrame();
    void answer(const StateRequest& request);
    void scheduleReport();

    const TargetTable& m_table;
    ProblemLog& m_log;
    Clock m_clock;
    PendingChanges m_pending;
    StateRequests m_stateRequests;
    ChangeSchedule m_schedule;
    ChangeReporter m_reporter;
    QTimer m_frame;
    QElapsedTimer m_sinceFrame;
    QTimer m_scheduleTimer;
    QTimer m_reportTimer;
};
