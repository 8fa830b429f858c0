#include "remote/ReceiveWindow.h"

#include <algorithm>
#include <cstdlib>

int ReceiveWindow::turn(std::int64_t endMs, std::size_t datagrams, std::size_t payload,
                        bool leftWaiting) {
    int changed = 0;
    // Only a turn that began with packets waiting read as fast as the console can.
    if (m_since >= 0) {
        m_held += payload + datagrams * Overhead;
        const std::int64_t elapsed = endMs - m_since;
        if (elapsed >= MeasureMs) {
            const auto wanted = static_cast<std::int64_t>(m_held) * HoldMs / elapsed;
            const int size = static_cast<int>(std::clamp<std::int64_t>(wanted, Smallest, Largest));
            // Small swings are noise; the system's buffer is changed only for a fifth or more.
            if (std::abs(size - m_size) * 5 >= m_size) {
                m_size = size;
                changed = size;
            }
            m_since = endMs;
            m_held = 0;
        }
    }
    if (!leftWaiting) {
        m_since = -1;
        m_held = 0;
    } else if (m_since < 0) {
        m_since = endMs;
    }
    return changed;
}
