/*
 * Holds entries by due time and counts their cost in all and by origin. A batch is first trimmed
 * and measured, then checked against both bounds, and only then stored, so a refusal leaves the
 * schedule as it was. Taking an entry out subtracts the same cost again.
 */
#include "remote/ChangeSchedule.h"

#include <algorithm>

namespace {

// The last change of each target, in the order of those last changes.
void keepLastPerTarget(std::vector<TargetChange>& changes) {
    int last = 0;
    for (const TargetChange& change : changes)
        last = std::max(last, change.target);
    // Targets serve as indexes here, so none may be negative.
    std::vector<bool> seen(static_cast<std::size_t>(last) + 1);
    std::vector<TargetChange> kept;
    // Walking backwards meets the last change first: targets 3, 5, 3 are kept as 3, 5 and turned
    // round to 5, 3.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (!seen[static_cast<std::size_t>(it->target)]) {
            seen[static_cast<std::size_t>(it->target)] = true;
            kept.push_back(*it);
        }
    }
    changes.assign(kept.rbegin(), kept.rend());
}

}  // namespace

std::size_t ChangeSchedule::cost(const Entry& entry) {
    return sizeof(Entry) + entry.changes.capacity() * sizeof(TargetChange) +
           entry.from.sender.capacity() + entry.from.origin.capacity();
}

bool ChangeSchedule::add(std::vector<Entry> entries) {
    std::size_t bytes = 0;
    std::map<std::string, Share> asked;
    for (Entry& entry : entries) {
        keepLastPerTarget(entry.changes);
        // The trimmed list still has its old capacity, which cost would count.
        entry.changes.shrink_to_fit();
        Share& share = asked[entry.from.origin];
        ++share.entries;
        share.bytes += cost(entry);
        bytes += cost(entry);
    }
    if (entries.size() > m_limits.entries - m_entries.size() ||
        bytes > m_limits.bytes - std::min(m_bytes, m_limits.bytes))
        return false;
    for (const auto& [origin, more] : asked) {
        const auto held = m_shares.find(origin);
        const Share now = held == m_shares.end() ? Share{} : held->second;
        // By default an origin may hold 1024 / 4 = 256 entries: with 250 waiting, 6 more pass but
        // 7 are refused whole.
        if (now.entries + more.entries > m_limits.entries / m_limits.shareDivisor ||
            now.bytes + more.bytes > m_limits.bytes / m_limits.shareDivisor)
            return false;
    }
    for (Entry& entry : entries) {
        Share& share = m_shares[entry.from.origin];
        ++share.entries;
        share.bytes += cost(entry);
        m_bytes += cost(entry);
        // Moved last, as cost needs the entry intact. Entries due at the same time stay in the
        // order they were added.
        m_entries.emplace(entry.dueMs, std::move(entry));
    }
    return true;
}

std::optional<std::int64_t> ChangeSchedule::nextDue() const {
    if (m_entries.empty())
        return std::nullopt;
    return m_entries.begin()->first;
}

std::vector<ChangeSchedule::Entry> ChangeSchedule::takeDue(std::int64_t now) {
    std::vector<Entry> due;
    while (!m_entries.empty() && m_entries.begin()->first <= now) {
        Entry& entry = m_entries.begin()->second;
        const std::size_t bytes = cost(entry);
        m_bytes -= bytes;
        const auto share = m_shares.find(entry.from.origin);
        share->second.bytes -= bytes;
        // Dropping an empty share keeps the map to origins that still have entries waiting.
        if (--share->second.entries == 0)
            m_shares.erase(share);
        due.push_back(std::move(entry));
        m_entries.erase(m_entries.begin());
    }
    return due;
}
