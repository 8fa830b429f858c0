/*
 * Targets are numbered by their position in m_targets, and the name map, the lamp list and the
 * state list hold those same numbers. They stay valid because targets are only added, never
 * removed or reordered. A sent value passes through take, which checks it and yields changes, and
 * later through apply; a number outside the table throws from at().
 */
#include "remote/TargetTable.h"

#include "remote/ValueRule.h"

#include <stdexcept>

int TargetTable::add(RemoteTarget target) {
    const int index = size();
    // The name is entered first, so a duplicate throws before the lists or m_targets have changed.
    if (!m_byName.emplace(target.name, index).second)
        throw std::logic_error("show control target named twice: " + target.name);
    if (target.kind == TargetKind::Lamp)
        m_lamps.push_back(index);
    // These two have no value of their own to tell; each lamp is in the list by itself.
    if (target.kind != TargetKind::Lamps && target.kind != TargetKind::State)
        m_stateTargets.push_back(index);
    m_targets.push_back(std::move(target));
    return index;
}

int TargetTable::find(const std::string& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : it->second;
}

std::optional<RemoteProblem> TargetTable::take(int index, std::span<const RemoteValue> values,
                                               std::vector<TargetChange>& changes) const {
    const RemoteTarget& target = m_targets.at(index);
    float value = 0;
    // Checked before anything is appended, so a refusal leaves the caller's earlier changes as
    // they were.
    if (std::optional<RemoteProblem> problem = TakeTargetValue(target, values, &value))
        return problem;
    if (target.kind != TargetKind::Lamps) {
        changes.push_back({index, value});
        return std::nullopt;
    }
    // With lamps numbered 12 and 13, a value of 1 becomes {12, 1} and {13, 1}; the number of the
    // lamps target itself is not put into a change.
    for (int lamp : m_lamps)
        changes.push_back({lamp, value});
    return std::nullopt;
}

void TargetTable::apply(const TargetChange& change) const {
    const RemoteTarget& target = m_targets.at(change.target);
    if (target.apply)
        target.apply(change.value);
}

std::optional<TargetReading> TargetTable::read(int index) const {
    const RemoteTarget& target = m_targets.at(index);
    if (!target.read)
        return std::nullopt;
    // The reader need not know its own number; it is filled in below.
    std::optional<TargetReading> reading = target.read();
    if (reading)
        reading->target = index;
    return reading;
}

// For two panels this gives seven targets, the last being "panel/2/show". Added in this order,
// they appear in state answers in the same order.
std::vector<RemoteTarget> ConsoleFixedTargets(int panels, NameRule circlesModes) {
    std::vector<RemoteTarget> targets;
    targets.push_back(NamedTarget("lights", TargetKind::Lights));
    targets.push_back(NamedTarget("circles", TargetKind::Circles));
    targets.back().named = std::move(circlesModes);
    targets.push_back(NamedTarget("hum", TargetKind::Hum));
    targets.push_back(NamedTarget("lamps", TargetKind::Lamps));
    targets.push_back(NamedTarget("state", TargetKind::State));
    for (int panel = 1; panel <= panels; ++panel)
        targets.push_back(
            NamedTarget(PanelTargetName(panel, "show"), TargetKind::PanelShow, panel));
    return targets;
}

std::string PanelTargetName(int panel, const std::string& name) {
    return "panel/" + std::to_string(panel) + "/" + name;
}

bool IsPanelControl(TargetKind kind) {
    return kind == TargetKind::Lamp || kind == TargetKind::Lever || kind == TargetKind::Switch ||
           kind == TargetKind::Knob;
}
