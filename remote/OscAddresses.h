#pragma once

#include "panels/PanelRing.h"
#include "remote/RemoteFault.h"
#include "remote/TargetTable.h"

#include <string>
#include <vector>

// The console's targets as OSC addresses, each target's name under /kelvor, looked up by
// address or by OSC address pattern.
class OscAddresses {
public:
    explicit OscAddresses(const TargetTable& table);

    const TargetTable& table() const { return m_table; }
    // The address of a target.
    const std::string& address(int target) const { return m_addresses.at(target); }

    // Every target an address or a pattern names, in the table's order. When there is none,
    // fault says why: an unknown address, a panel number outside 1 to 6, or a panel without
    // such a control.
    std::vector<int> resolve(const std::string& address, RemoteFault* fault) const;

private:
    std::vector<int> match(const std::string& pattern) const;
    RemoteFault whyNothing(const std::string& address) const;

    const TargetTable& m_table;
    std::vector<std::string> m_addresses;
    std::vector<std::vector<std::string>> m_parts;
};
