#include "remote/ChangeSchedule.h"

bool ChangeSchedule::add(std::vector<Entry> entries) {
    if (entries.size() > m_limit - m_entries.size())
        return false;
    for (Entry& entry : entries)
        m_entries.emplace(entry.dueMs, std::move(entry));
    return true;
}

std::optional<std::int64_t> ChangeSchedule::nextDue() const {
    if (m_entries.empty())
        return std::nullopt;
    return m_entries.begin()->first;
}

std::vector<ChangeSchedule::Entry> ChangeSchedule::takeDue(std::int64_t now) {
    std::vector<Entry> due;
    while (!m_entries.empty() && m_entries.begin()->first <= now) {
        due.push_back(std::move(m_entries.begin()->second));
        m_entries.erase(m_entries.begin());
    }
    return due;
}
