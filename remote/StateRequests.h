#pragma once

#include "remote/RemoteTarget.h"

#include <cstddef>
#include <vector>

// State requests waiting for the next frame, apart from the changes: one per sender however
// often it asked, and no more senders than the limit.
class StateRequests {
public:
    explicit StateRequests(std::size_t senderLimit) : m_limit(senderLimit) {}

    // False when the request's sender is new and the limit is reached.
    bool put(const StateRequest& request);
    bool empty() const { return m_waiting.empty(); }
    // Every waiting request in the order their senders first asked; leaves none behind.
    std::vector<StateRequest> take();

private:
    std::size_t m_limit;
    std::vector<StateRequest> m_waiting;
};
