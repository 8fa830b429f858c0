#pragma once

#include "remote/RemoteTarget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Changes waiting for their time, the earliest first. What one packet asks for is taken whole
// or not at all, so a bundle is never applied in part. The waiting is bounded in entries and in
// bytes, and each sender's address may hold no more than a share of either, so that no one
// sender locks the others out.
class ChangeSchedule {
public:
    struct Entry {
        std::int64_t dueMs = 0;  // by the clock the caller keeps
        std::vector<TargetChange> changes;
        StateRequest from;
    };
    struct Limits {
        std::size_t entries = 1024;
        std::size_t bytes = 1024 * 1024;
        std::size_t shareDivisor = 4;  // each sender's address: a quarter of either
    };

    ChangeSchedule() = default;
    explicit ChangeSchedule(Limits limits) : m_limits(limits) {}

    // Adds every entry, or none when they do not all fit. Within an entry only the last change
    // of each target is kept: it is the one that would be applied.
    bool add(std::vector<Entry> entries);
    // The time the earliest entry is due, if any waits.
    std::optional<std::int64_t> nextDue() const;
    // Every entry due at now or before, the earliest first; they leave the schedule.
    std::vector<Entry> takeDue(std::int64_t now);
    std::size_t size() const { return m_entries.size(); }
    // What the waiting entries cost, in bytes as counted against the limit.
    std::size_t bytes() const { return m_bytes; }

    // The bytes an entry is counted for.
    static std::size_t cost(const Entry& entry);

private:
    struct Share {
        std::size_t entries = 0;
        std::size_t bytes = 0;
    };

    Limits m_limits;
    std::multimap<std::int64_t, Entry> m_entries;
    std::size_t m_bytes = 0;
    std::map<std::string, Share> m_shares;  // by the sender's address
};
