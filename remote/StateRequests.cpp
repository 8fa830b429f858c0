/*
 * Holds waiting requests in a short list that put searches by sender and take empties.
 */
#include "remote/StateRequests.h"

#include <algorithm>

bool StateRequests::put(const StateRequest& request) {
    const bool known = std::any_of(m_waiting.begin(), m_waiting.end(), [&](const auto& waiting) {
        return waiting.sender == request.sender;
    });
    // A repeat succeeds even at the limit, and the answer of the first request is the one kept.
    if (known)
        return true;
    if (m_waiting.size() >= m_limit)
        return false;
    m_waiting.push_back(request);
    return true;
}

std::vector<StateRequest> StateRequests::take() {
    std::vector<StateRequest> taken = std::move(m_waiting);
    m_waiting.clear();
    return taken;
}
