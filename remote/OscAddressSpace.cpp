/*
 * Keeps a flat list of OSC addresses and turns an incoming address or pattern into indexes of that
 * list. The constructor registers the fixed addresses first, and panel controls join later through
 * the same path, so an index stays valid once given out. Exact addresses go through a hash map,
 * while patterns are compared with each entry part by part. When nothing is found, the address is
 * taken apart again to choose the fault that tells the sender most.
 */
#include "remote/OscAddressSpace.h"

#include <lo/lo_lowlevel.h>

#include <algorithm>
#include <charconv>

namespace {

// A mode's number is its place in this array, and both lookups at the end of the file count on
// five entries.
const char* const CirclesModes[] = {"cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw", "off"};

// A pattern longer than this, or with more stars, is refused: matching a star tries every
// place, so many stars cost time out of all proportion to a console's addresses.
constexpr std::size_t PatternLimit = 256;
constexpr long StarLimit = 8;

// Starts at 1 to skip the leading slash, so "/kelvor/panel/3/show" gives "kelvor", "panel", "3",
// "show". The address must hold at least one character, because substr from 1 throws on an empty
// string. A trailing slash yields an empty last part.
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

bool isPattern(const std::string& address) {
    return address.find_first_of("*?[]{}") != std::string::npos;
}

std::string panelAddress(int panel) {
    return "/kelvor/panel/" + std::to_string(panel) + "/";
}

}  // namespace

OscAddressSpace::OscAddressSpace() {
    add({"/kelvor/lights", OscTargetKind::Lights});
    add({"/kelvor/circles", OscTargetKind::Circles});
    add({"/kelvor/hum", OscTargetKind::Hum});
    add({"/kelvor/lamps", OscTargetKind::Lamps});
    add({"/kelvor/state", OscTargetKind::State});
    for (int panel = 1; panel <= Panels; ++panel)
        add({panelAddress(panel) + "show", OscTargetKind::PanelShow, panel});
}

int OscAddressSpace::addControl(int panel, const std::string& name, OscTargetKind kind) {
    return add({panelAddress(panel) + name, kind, panel});
}

// The index is the size before the push, and m_parts and m_targets grow together, so one index
// serves both. The address is read twice before the target is moved away. For a repeated address
// emplace keeps the first index, so find would give the earlier entry.
int OscAddressSpace::add(OscTarget target) {
    const int index = size();
    m_byAddress.emplace(target.address, index);
    m_parts.push_back(splitParts(target.address));
    m_targets.push_back(std::move(target));
    return index;
}

int OscAddressSpace::find(const std::string& address) const {
    const auto it = m_byAddress.find(address);
    return it == m_byAddress.end() ? -1 : it->second;
}

std::vector<int> OscAddressSpace::resolve(const std::string& address, OscFault* fault) const {
    std::vector<int> found;
    if (!isPattern(address)) {
        if (const int index = find(address); index >= 0)
            found.push_back(index);
    } else if (address.size() > PatternLimit ||
               std::count(address.begin(), address.end(), '*') > StarLimit) {
        *fault = {OscProblem::UnknownAddress, "pattern too long or with too many stars"};
        return found;
    } else {
        found = match(address);
    }
    if (found.empty())
        *fault = whyNothing(address);
    return found;
}

// Part by part, as OSC defines it: no wildcard reaches across a slash.
std::vector<int> OscAddressSpace::match(const std::string& pattern) const {
    const std::vector<std::string> parts = splitParts(pattern);
    std::vector<int> found;
    for (int index = 0; index < size(); ++index) {
        const std::vector<std::string>& candidate = m_parts[index];
        // Wildcards stay within a part, so a different number of parts can never match; this also
        // keeps the inner loop within both vectors.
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

// Picks the most specific fault: "/kelvor/panel/9/show" is no such panel,
// "/kelvor/panel/2/nothing" no such control, and anything not shaped like a panel address is
// unknown.
OscFault OscAddressSpace::whyNothing(const std::string& address) const {
    const std::vector<std::string> parts = splitParts(address);
    if (parts.size() != 4 || parts[0] != "kelvor" || parts[1] != "panel")
        return {OscProblem::UnknownAddress, address};
    int panel = 0;
    const std::string& number = parts[2];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), panel);
    // The whole part must be digits: for "3x" from_chars stops at the x, which leaves end short of
    // the part's end. A number too large for int sets error and also counts as no number.
    const bool isNumber = error == std::errc() && end == number.data() + number.size();
    if (isNumber && (panel < 1 || panel > Panels))
        return {OscProblem::NoSuchPanel, address};
    if (!isNumber && !isPattern(number))
        return {OscProblem::NoSuchPanel, address};
    return {OscProblem::NoSuchControl, address};
}

int CirclesModeFromName(const std::string& name) {
    for (int mode = 0; mode < 5; ++mode) {
        if (name == CirclesModes[mode])
            return mode;
    }
    return -1;
}

// A mode outside 0 to 4 gives an empty string, never null.
const char* CirclesModeName(int mode) {
    return mode >= 0 && mode < 5 ? CirclesModes[mode] : "";
}
