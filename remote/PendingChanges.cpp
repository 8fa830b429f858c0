/*
 * Keeps the newest value of each target in a table indexed by the target's number, and sorts by
 * arrival only when the changes are taken.
 */
#include "remote/PendingChanges.h"

#include <algorithm>

void PendingChanges::put(const TargetChange& change) {
    const auto target = static_cast<std::size_t>(change.target);
    if (target >= m_byTarget.size())
        m_byTarget.resize(target + 1);
    Entry& entry = m_byTarget[target];
    if (entry.arrival == 0)
        ++m_count;
    // A repeat moves its target to the back: puts for 5, 7, 5 are taken as 7, 5, with the later
    // value for 5.
    entry = {m_nextArrival++, change.value};
}

std::vector<TargetChange> PendingChanges::take() {
    std::vector<std::pair<std::uint64_t, TargetChange>> waiting;
    waiting.reserve(m_count);
    for (std::size_t target = 0; target < m_byTarget.size(); ++target) {
        Entry& entry = m_byTarget[target];
        if (entry.arrival == 0)
            continue;
        waiting.push_back({entry.arrival, {static_cast<int>(target), entry.value}});
        // The slot stays in the table, so the next put for this target needs no resize.
        entry = {};
    }
    m_count = 0;
    std::sort(waiting.begin(), waiting.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TargetChange> changes;
    changes.reserve(waiting.size());
    for (const auto& [arrival, change] : waiting)
        changes.push_back(change);
    return changes;
}
