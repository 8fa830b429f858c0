/*
 * Gives each target of a table an OSC address and finds the targets that an address or pattern
 * names. Addresses and their split parts are built once at construction, under the table's own
 * target numbers. An exact address is looked up in the table by name, while a pattern passes the
 * length, star and bracket checks before it is matched part by part. An empty result always comes
 * with a fault.
 */
#include "remote/OscAddresses.h"

#include <lo/lo_lowlevel.h>

#include <algorithm>
#include <charconv>

namespace {

// A pattern longer than this, or with more stars, is refused: matching a star tries every
// place, so many stars cost time out of all proportion to a console's addresses.
constexpr std::size_t PatternLimit = 256;
constexpr long StarLimit = 8;

// Skips the leading slash by starting at 1, so the address needs at least one character.
// "/kelvor/lights" gives "kelvor" and "lights".
std::vector<std::string> splitParts(const std::string& address) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (true) {
        const std::size_t slash = address.find('/', start);
        parts.push_back(address.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// liblo's matcher reads past a part that ends in "[!"; a bracket or brace left open is refused
// before it sees the part.
bool closesEveryGroup(const std::vector<std::string>& parts) {
    // Works on split parts, so a group that spans a slash, such as "{a/b}", counts as left open.
    // An opening sign inside another group needs its own close too: "[{]" is refused.
    for (const std::string& part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            const char close = part[i] == '[' ? ']' : part[i] == '{' ? '}' : 0;
            if (close && part.find(close, i + 1) == std::string::npos)
                return false;
        }
    }
    return true;
}

bool isPattern(const std::string& address) {
    return address.find_first_of("*?[]{}") != std::string::npos;
}

}  // namespace

// The table is held by reference and must outlive this object. It must also be complete by now:
// match runs to the table's current size, and a target added later would have no entry in m_parts.
OscAddresses::OscAddresses(const TargetTable& table) : m_table(table) {
    for (int target = 0; target < table.size(); ++target) {
        m_addresses.push_back("/kelvor/" + table.target(target).name);
        m_parts.push_back(splitParts(m_addresses.back()));
    }
}

std::vector<int> OscAddresses::resolve(const std::string& address, RemoteFault* fault) const {
    std::vector<int> found;
    if (!isPattern(address)) {
        if (address.starts_with("/kelvor/")) {
            // 8 is the length of "/kelvor/"; what remains is the target's name as the table knows
            // it.
            if (const int index = m_table.find(address.substr(8)); index >= 0)
                found.push_back(index);
        }
    } else if (address.size() > PatternLimit ||
               std::count(address.begin(), address.end(), '*') > StarLimit) {
        *fault = {RemoteProblem::UnknownAddress, "pattern too long or with too many stars"};
        return found;
    } else if (!closesEveryGroup(splitParts(address))) {
        *fault = {RemoteProblem::Malformed, "pattern with [ or { left open: " + address};
        return found;
    } else {
        found = match(address);
    }
    if (found.empty())
        *fault = whyNothing(address);
    return found;
}

// Part by part, as OSC defines it: no wildcard reaches across a slash.
std::vector<int> OscAddresses::match(const std::string& pattern) const {
    const std::vector<std::string> parts = splitParts(pattern);
    std::vector<int> found;
    for (int index = 0; index < m_table.size(); ++index) {
        const std::vector<std::string>& candidate = m_parts[index];
        // Equal counts are needed before the parts are compared by index, since no wildcard can
        // make up for a missing part.
        if (candidate.size() != parts.size())
            continue;
        bool all = true;
        for (std::size_t i = 0; i < parts.size() && all; ++i)
            all = lo_pattern_match(candidate[i].c_str(), parts[i].c_str());
        if (all)
            found.push_back(index);
    }
    return found;
}

// Goes from general to specific: a wrong shape is an unknown address, then the panel part is
// judged, and what is left must be a missing control. "/kelvor/panel/7/show" with six panels ends
// as no such panel.
RemoteFault OscAddresses::whyNothing(const std::string& address) const {
    const std::vector<std::string> parts = splitParts(address);
    if (parts.size() != 4 || parts[0] != "kelvor" || parts[1] != "panel")
        return {RemoteProblem::UnknownAddress, address};
    int panel = 0;
    const std::string& number = parts[2];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), panel);
    // Both tests are needed: from_chars reports success for "3x" after reading the 3, and only the
    // end pointer shows the leftover.
    const bool isNumber = error == std::errc() && end == number.data() + number.size();
    if (isNumber && (panel < 1 || panel > PanelCount))
        return {RemoteProblem::NoSuchPanel, address};
    // A pattern in the panel's place is not blamed on the panel, as it may match existing ones.
    if (!isNumber && !isPattern(number))
        return {RemoteProblem::NoSuchPanel, address};
    return {RemoteProblem::NoSuchControl, address};
}
