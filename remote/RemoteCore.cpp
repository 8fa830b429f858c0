/*
 * Requests enter through submit, which refuses a packet whole or splits it into changes due now
 * and changes for the schedule. Due changes gather until the frame timer applies them, then state
 * requests are answered and a report is started. Three single-shot timers drive the frame, the
 * schedule and the report. There are no locks, so calls belong on the thread whose event loop runs
 * these timers.
 */
#include "remote/RemoteCore.h"

#include "platform/Application.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr std::int64_t DayMs = 24 * 60 * 60 * 1000;
constexpr std::size_t StateSenderLimit = 64;

}  // namespace

RemoteCore::RemoteCore(const TargetTable& table, ProblemLog& log, Clock clock)
    : m_table(table),
      m_log(log),
      m_clock(std::move(clock)),
      m_stateRequests(StateSenderLimit),
      m_reporter(table) {
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, [this] { applyFrame(); });
    m_scheduleTimer.setSingleShot(true);
    m_scheduleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_scheduleTimer, &QTimer::timeout, this, [this] { runDue(); });
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setInterval(0);
    connect(&m_reportTimer, &QTimer::timeout, this, [this] { m_reporter.report(); });
}

void RemoteCore::submit(std::vector<Group> groups, const StateRequest& from) {
    const std::int64_t now = m_clock();
    std::vector<ChangeSchedule::Entry> later;
    for (Group& group : groups) {
        // Refuses before anything is scheduled or enqueued, so one group too far ahead drops the
        // whole packet.
        if (group.dueMs - now > DayMs)
            return m_log.report({RemoteProblem::OutOfRange, "time tag more than a day ahead"});
        if (group.dueMs > now)
            later.push_back({group.dueMs, std::move(group.changes), from});
    }
    // The schedule is asked before the groups due now are enqueued; were it the other way round, a
    // full schedule would leave half a packet applied.
    if (!m_schedule.add(std::move(later)))
        return m_log.report(
            {RemoteProblem::Overloaded, "bundles waiting for their time, from " + from.origin});
    // Compares with the same now as above: with a fresh reading, a group whose changes were moved
    // into later could count as due here, already emptied.
    for (const Group& group : groups) {
        if (group.dueMs <= now)
            enqueue(group.changes, from);
    }
    startSchedule();
}

void RemoteCore::listen(ChangeReporter::Listener listener) {
    m_reporter.listen(std::move(listener));
}

void RemoteCore::changed(int target) {
    // For -1 there is no target to mark, but the report is still started.
    if (target >= 0)
        m_reporter.changed(target);
    scheduleReport();
}

void RemoteCore::enqueue(const std::vector<TargetChange>& changes, const StateRequest& from) {
    for (const TargetChange& change : changes) {
        if (m_table.target(change.target).kind != TargetKind::State)
            m_pending.put(change);
        else if (!m_stateRequests.put(from))
            m_log.report({RemoteProblem::Overloaded, "state requests from too many senders"});
    }
    // With a frame already on its way, what was just put in simply joins it.
    if ((m_pending.empty() && m_stateRequests.empty()) || m_frame.isActive())
        return;
    // A change after a quiet spell goes on at the next turn of the event loop; within a frame
    // of the last one it waits for the frame's end, so a flood costs one pass a frame.
    const qint64 sinceLast = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : FrameMs;
    // For example, 5 ms after the last frame began the wait is 11 ms; after 40 ms it is 0.
    m_frame.start(static_cast<int>(std::max<qint64>(FrameMs - sinceLast, 0)));
}

void RemoteCore::startSchedule() {
    const std::optional<std::int64_t> next = m_schedule.nextDue();
    if (!next)
        return m_scheduleTimer.stop();
    // An overdue entry gives 0, and the upper bound keeps the wait within an int. If the timer
    // fires before an entry is due by the clock, runDue starts it again for what is left.
    const std::int64_t wait = std::clamp<std::int64_t>(*next - m_clock(), 0, DayMs);
    m_scheduleTimer.start(static_cast<int>(wait));
}

void RemoteCore::runDue() {
    for (const ChangeSchedule::Entry& entry : m_schedule.takeDue(m_clock()))
        enqueue(entry.changes, entry.from);
    startSchedule();
}

// The controls' own setters run here, each repainting at once as the user's changes do; a
// flood costs one change per control per frame. State answers come after the frame's changes.
void RemoteCore::applyFrame() {
    // Restarted before the changes are applied, so FrameMs counts from the start of one frame to
    // the start of the next, the time spent applying included.
    m_sinceFrame.start();
    for (const TargetChange& change : m_pending.take())
        Guard([&] { m_table.apply(change); });
    for (const StateRequest& request : m_stateRequests.take())
        Guard([&] { answer(request); });
    scheduleReport();
}

void RemoteCore::answer(const StateRequest& request) {
    if (!request.answer)
        return;
    std::vector<TargetReading> state;
    for (int target : m_table.stateTargets()) {
        if (std::optional<TargetReading> reading = m_table.read(target))
            state.push_back(std::move(*reading));
    }
    request.answer(state);
}

// A timer already running is left alone, so changes noticed in one turn of the event loop share
// one report.
void RemoteCore::scheduleReport() {
    if (m_reporter.heard() && !m_reportTimer.isActive())
        m_reportTimer.start();
}
