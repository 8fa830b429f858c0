#pragma once

#include "remote/TargetTable.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

// Hands every change of the console to whichever transports listen, all changes of one moment
// together. The panels' controls are read when they told of a change; the few other targets
// (windows, lights, hum, circles) every time, as some of their changes come untold.
class ChangeReporter {
public:
    using Listener = std::function<void(const std::vector<TargetReading>& changed)>;

    // What the console shows now is what listeners are taken to know already.
    explicit ChangeReporter(const TargetTable& table);

    void listen(Listener listener) { m_listeners.push_back(std::move(listener)); }
    bool heard() const { return !m_listeners.empty(); }
    void changed(int target) { m_changed.insert(target); }
    // Tells what differs from what was last told; nothing when nothing does.
    void report();

private:
    const TargetTable& m_table;
    std::vector<Listener> m_listeners;
    std::set<int> m_changed;
    std::vector<std::optional<TargetReading>> m_lastTold;
};
