#pragma once

#include "remote/RemoteTarget.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

// Changes waiting for the next frame: the latest value per key, handed out in the order in which
// each key last arrived. However many messages come, it holds one entry per key.
class PendingChanges {
public:
    void put(std::uint64_t key, const TargetChange& change);
    bool empty() const { return m_byKey.empty(); }
    std::size_t size() const { return m_byKey.size(); }
    // Every waiting change, oldest last arrival first; leaves nothing behind.
    std::vector<TargetChange> take();

private:
    struct Entry {
        std::uint64_t arrival;
        TargetChange change;
    };
    std::unordered_map<std::uint64_t, Entry> m_byKey;
    std::map<std::uint64_t, std::uint64_t> m_keyByArrival;
    std::uint64_t m_nextArrival = 0;
};
