#pragma once

#include "remote/RemoteFault.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Writes one line per kind of problem at most once a second, so that a flood of bad packets
// cannot flood the log; the next line of a kind counts those left out before it.
class ProblemLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Clock = std::function<std::int64_t()>;  // milliseconds

    // By default lines go to standard error and time is the monotonic clock; each line names
    // the transport.
    explicit ProblemLog(Sink sink = {}, Clock clock = {}, std::string transport = "OSC");

    void report(const RemoteFault& fault);

private:
    struct Kind {
        std::int64_t lastLine = 0;
        bool written = false;
        long leftOut = 0;
    };
    Sink m_sink;
    Clock m_clock;
    std::string m_transport;
    std::array<Kind, RemoteProblemKinds> m_kinds{};
};

// Text from outside made safe for one line of a terminal: bytes outside printable ASCII shown
// as \xNN, and cut after a length that still names an address.
std::string PrintableDetail(const std::string& detail);
