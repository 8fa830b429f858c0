#include "remote/PendingChanges.h"

void PendingChanges::put(std::uint64_t key, const TargetChange& change) {
    const std::uint64_t arrival = m_nextArrival++;
    auto [it, added] = m_byKey.try_emplace(key, Entry{arrival, change});
    if (!added) {
        m_keyByArrival.erase(it->second.arrival);
        it->second = Entry{arrival, change};
    }
    m_keyByArrival.emplace(arrival, key);
}

std::vector<TargetChange> PendingChanges::take() {
    std::vector<TargetChange> changes;
    changes.reserve(m_keyByArrival.size());
    for (const auto& [arrival, key] : m_keyByArrival)
        changes.push_back(m_byKey.at(key).change);
    m_byKey.clear();
    m_keyByArrival.clear();
    return changes;
}
