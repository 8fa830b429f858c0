#pragma once

#include "remote/RemoteFault.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

// Writes one line per kind of problem and address at most once a second, and no more than a
// few lines a second in all, so that neither a flood of bad packets nor senders that vary
// their addresses can flood the log; the next line of a kind and address counts those left
// out before it, and the next line after a full second counts the lines the cap held back.
class ProblemLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds

    // By default lines go to standard error and time is the monotonic clock; each line names
    // the transport.
    explicit ProblemLog(Sink sink = {}, Clock clock = {}, std::string transport = "OSC");

    void report(const RemoteFault& fault);

    static constexpr int LinesPerSecond = 20;

private:
    struct Recent {
        std::int64_t lastLine = 0;
        long leftOut = 0;
    };
    void forgetOld(std::int64_t now);

    Sink m_sink;
    Clock m_clock;
    std::string m_transport;
    std::unordered_map<std::string, Recent> m_recent;  // by kind and address
    std::int64_t m_secondStart = 0;
    bool m_started = false;
    int m_linesThisSecond = 0;
    long m_heldBack = 0;
};

// Text from outside made safe for one line of a terminal: bytes outside printable ASCII shown
// as \xNN, and cut after a length that still names an address.
std::string PrintableDetail(const std::string& detail);
