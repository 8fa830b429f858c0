/*
 * Counts answers and bytes in windows of one second, each opened by the first request after the
 * last has run out.
 */
#include "remote/AnswerBudget.h"

void AnswerBudget::startSecond(std::int64_t nowMs) {
    // A clock that steps back opens a new window too, or the old counts would hold until it caught
    // up.
    if (!m_started || nowMs - m_secondStart >= 1000 || nowMs < m_secondStart) {
        m_started = true;
        m_secondStart = nowMs;
        m_bytes = 0;
        m_answers.clear();
    }
}

bool AnswerBudget::allowBytes(std::size_t bytes, std::int64_t nowMs) {
    startSecond(nowMs);
    if (bytes > m_limits.bytes - m_bytes)
        return false;
    m_bytes += bytes;
    return true;
}

bool AnswerBudget::allow(const std::string& address, std::size_t bytes, std::int64_t nowMs) {
    startSecond(nowMs);
    if (bytes > m_limits.bytes - m_bytes)
        return false;
    // Addresses refused are not kept: the table holds at most what the bytes allow.
    int& answers = m_answers[address];
    if (answers >= m_limits.perAddress)
        return false;
    ++answers;
    m_bytes += bytes;
    return true;
}
