/*
 * Writes remote faults as single lines while limiting how many come out. A fault passes two gates:
 * the same problem and detail is named at most once per interval, and all faults together share a
 * number of lines per second. What a gate stops is counted, and a later line tells the count.
 */
#include "remote/ProblemLog.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr std::int64_t Interval = 1000;
constexpr std::size_t DetailLimit = 80;
// Kinds and addresses kept for counting; beyond them a problem is only counted as held back.
constexpr std::size_t RecentLimit = 4096;

std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string PrintableDetail(const std::string& detail) {
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        // Checked before each byte, so an escape begun at 79 characters still completes, giving 83
        // before the dots.
        if (shown.size() >= DetailLimit) {
            shown += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(detail[i]);
        // The backslash is escaped too, so that a literal one cannot be mistaken for the start of
        // an escape.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        }
    }
    return shown;
}

ProblemLog::ProblemLog(Sink sink, Clock clock, std::string transport)
    : m_sink(std::move(sink)), m_clock(std::move(clock)), m_transport(std::move(transport)) {
    if (!m_sink)
        m_sink = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (!m_clock)
        m_clock = monotonicMs;
}

void ProblemLog::report(const RemoteFault& fault) {
    const std::int64_t now = m_clock();
    // A second starts with the first report after the last one ran out, not on the clock's own
    // boundaries.
    if (!m_started || now - m_secondStart >= Interval) {
        m_started = true;
        m_secondStart = now;
        m_linesThisSecond = 0;
        // Must come before the lookup below, since erasing could invalidate the iterator it
        // returns.
        forgetOld(now);
    }
    const std::string key = std::to_string(static_cast<int>(fault.problem)) + ' ' + fault.detail;
    auto recent = m_recent.find(key);
    if (recent != m_recent.end() && now - recent->second.lastLine < Interval) {
        // The time of the last line is left as it was, so a steady fault is still named again:
        // after a line at 0 ms, repeats at 300 and 900 are counted, and one at 1000 can report 2
        // more.
        ++recent->second.leftOut;
        return;
    }
    if (m_linesThisSecond >= LinesPerSecond || m_recent.size() >= RecentLimit) {
        ++m_heldBack;
        return;
    }
    std::string line = "kelvor-console: " + m_transport + ": ";
    line += RemoteProblemText(fault.problem);
    if (!fault.detail.empty())
        line += ": " + PrintableDetail(fault.detail);
    if (recent != m_recent.end() && recent->second.leftOut > 0)
        line +=
            " (" + std::to_string(recent->second.leftOut) + " more of this kind ignored before)";
    if (m_heldBack > 0)
        line += " (" + std::to_string(m_heldBack) + " other problems not named before)";
    m_sink(line);
    m_heldBack = 0;
    ++m_linesThisSecond;
    m_recent[key] = {now, 0};
}

// Kinds and addresses named more than a second ago leave the table once it grows large (as
// when senders vary their addresses); what they still counted is told as held back.
void ProblemLog::forgetOld(std::int64_t now) {
    if (m_recent.size() < RecentLimit / 2)
        return;
    std::erase_if(m_recent, [this, now](const auto& entry) {
        if (now - entry.second.lastLine < Interval)
            return false;
        // Without this, the repeats counted in an erased entry would never be told.
        m_heldBack += entry.second.leftOut;
        return true;
    });
}
