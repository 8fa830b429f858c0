#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// How many state answers may go out: a few a second to each sender's address and a bounded
// number of bytes a second in all, so that a short request with a forged source cannot turn
// the console into an amplifier aimed at someone else.
class AnswerBudget {
public:
    struct Limits {
        int perAddress = 4;
        std::size_t bytes = 256 * 1024;
    };

    AnswerBudget() = default;
    explicit AnswerBudget(Limits limits) : m_limits(limits) {}

    // Whether an answer of the given size may go to the address at the time (milliseconds);
    // if so it is counted.
    bool allow(const std::string& address, std::size_t bytes, std::int64_t nowMs);
    // Whether a packet of changes may go to a follower: counted against the bytes in all only,
    // as a follower needs every change.
    bool allowBytes(std::size_t bytes, std::int64_t nowMs);

private:
    void startSecond(std::int64_t nowMs);

    Limits m_limits;
    std::int64_t m_secondStart = 0;
    bool m_started = false;
    std::size_t m_bytes = 0;
    std::unordered_map<std::string, int> m_answers;  // this second, by address
};
