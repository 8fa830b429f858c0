/*
 * Keeps the last told reading of each target and hands listeners only those that now differ, as
 * one batch.
 */
#include "remote/ChangeReporter.h"

ChangeReporter::ChangeReporter(const TargetTable& table) : m_table(table) {
    m_lastTold.resize(table.size());
    for (int target : table.stateTargets())
        m_lastTold[target] = table.read(target);
}

void ChangeReporter::report() {
    std::vector<TargetReading> changed;
    auto consider = [&](int target) {
        std::optional<TargetReading> reading = m_table.read(target);
        // A target without a reading keeps its last told one, so it is told again only if it
        // returns different.
        if (!reading || reading == m_lastTold[target])
            return;
        m_lastTold[target] = reading;
        changed.push_back(std::move(*reading));
    };
    for (int target : m_table.stateTargets()) {
        if (!IsPanelControl(m_table.target(target).kind))
            consider(target);
    }
    for (int target : m_changed)
        consider(target);
    // Cleared before the listeners run, so a change marked by one of them waits for the next
    // report.
    m_changed.clear();
    if (changed.empty())
        return;
    for (const Listener& listener : m_listeners)
        listener(changed);
}
