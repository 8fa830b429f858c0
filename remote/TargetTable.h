#pragma once

#include "remote/RemoteFault.h"
#include "remote/RemoteTarget.h"

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// Every target of show control, each registered once with its kind, and through the kind its
// value rule, and with how it is applied and read. Transports look targets up by name and hand
// values in; the table knows no transport.
class TargetTable {
public:
    // Adds a target; returns its number. Names are unique.
    int add(RemoteTarget target);

    int size() const { return static_cast<int>(m_targets.size()); }
    const RemoteTarget& target(int index) const { return m_targets.at(index); }
    // The number of a name, or -1.
    int find(const std::string& name) const;

    // The changes that values sent to a target ask for, appended; every lamp for the
    // lamps-at-once target. On values the target's rule refuses, appends nothing and says why.
    std::optional<RemoteProblem> take(int target, std::span<const RemoteValue> values,
                                      std::vector<TargetChange>& changes) const;

    void apply(const TargetChange& change) const;
    std::optional<TargetReading> read(int target) const;

    // Every target with a value, in the order of a state answer.
    const std::vector<int>& stateTargets() const { return m_stateTargets; }

private:
    std::vector<RemoteTarget> m_targets;
    std::unordered_map<std::string, int> m_byName;
    std::vector<int> m_stateTargets;
    std::vector<int> m_lamps;
};

// The targets every console has before its panels' controls: the lights, the circles (whose
// mode names the caller gives), the hum, every lamp at once, the state, and each panel's show.
// Their apply and read are left empty for the caller.
using NameRule = std::function<std::optional<int>(std::string_view name)>;
std::vector<RemoteTarget> ConsoleFixedTargets(int panels, NameRule circlesModes);

// A panel's control under its name: "panel/N/NAME".
std::string PanelTargetName(int panel, const std::string& name);

// Whether a kind is one of the panels' controls, which tell of their own changes.
bool IsPanelControl(TargetKind kind);
