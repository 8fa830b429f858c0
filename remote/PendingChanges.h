#pragma once

#include "remote/RemoteTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Changes waiting for the next frame: the latest value per target, handed out in the order in
// which each target last arrived. However many messages come, it holds one entry per target,
// and a change costs a store, as a flood asks for many of them between two frames.
class PendingChanges {
public:
    void put(const TargetChange& change);
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    // Every waiting change, oldest last arrival first; leaves nothing behind.
    std::vector<TargetChange> take();

private:
    struct Entry {
        std::uint64_t arrival = 0;  // 0: nothing waits for the target
        float value = 0;
    };
    std::vector<Entry> m_byTarget;
    std::size_t m_count = 0;
    std::uint64_t m_nextArrival = 1;
};
