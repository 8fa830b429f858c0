#include "remote/ProblemLog.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr std::int64_t Interval = 1000;
constexpr std::size_t DetailLimit = 80;

std::int64_t monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string PrintableDetail(const std::string& detail) {
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < detail.size(); ++i) {
        if (shown.size() >= DetailLimit) {
            shown += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(detail[i]);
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
    Kind& kind = m_kinds[static_cast<int>(fault.problem)];
    const std::int64_t now = m_clock();
    if (kind.written && now - kind.lastLine < Interval) {
        ++kind.leftOut;
        return;
    }
    std::string line = "kelvor-console: " + m_transport + ": ";
    line += RemoteProblemText(fault.problem);
    if (!fault.detail.empty())
        line += ": " + PrintableDetail(fault.detail);
    if (kind.leftOut > 0)
        line += " (" + std::to_string(kind.leftOut) + " more of this kind ignored before)";
    m_sink(line);
    kind = {now, true, 0};
}
