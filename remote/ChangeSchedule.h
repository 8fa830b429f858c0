#pragma once

#include "remote/RemoteTarget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Changes waiting for their time, the earliest first. What one packet asks for is taken whole
// or not at all, so a bundle is never applied in part.
class ChangeSchedule {
public:
    struct Entry {
        std::int64_t dueMs = 0;  // by the clock the caller keeps
        std::vector<TargetChange> changes;
        StateRequest from;
    };

    explicit ChangeSchedule(std::size_t limit) : m_limit(limit) {}

    // Adds every entry, or none when they do not all fit.
    bool add(std::vector<Entry> entries);
    // The time the earliest entry is due, if any waits.
    std::optional<std::int64_t> nextDue() const;
    // Every entry due at now or before, the earliest first; they leave the schedule.
    std::vector<Entry> takeDue(std::int64_t now);
    std::size_t size() const { return m_entries.size(); }

private:
    std::size_t m_limit;
    std::multimap<std::int64_t, Entry> m_entries;
};
