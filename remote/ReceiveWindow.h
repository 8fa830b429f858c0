#pragma once

#include <cstddef>
#include <cstdint>

// How much a listening socket's system buffer should hold: about what the console reads in a
// twentieth of a second while packets wait, so that a packet read has waited no longer than
// that and, with the reading itself and the wait for the next frame, a state request is
// answered within a tenth of a second; what comes on top is dropped by the system, as UDP
// allows. The reading rate is measured
// over turns of reading that run back to back (each finding packets still waiting), in the
// bytes the system counts for them, as wall time: the window's own work between turns included.
class ReceiveWindow {
public:
    // In the bytes the system counts, a datagram's payload and its bookkeeping.
    static constexpr int Initial = 1024 * 1024;
    static constexpr int Smallest = 128 * 1024;
    static constexpr int Largest = 8 * 1024 * 1024;
    static constexpr std::int64_t HoldMs = 50;
    static constexpr std::int64_t MeasureMs = 200;
    // What the system counts for a datagram on top of its payload (Linux, on the loopback).
    static constexpr std::size_t Overhead = 800;

    // A turn of reading that ended at the time (milliseconds): how many datagrams it read,
    // their payload bytes, and whether more were still waiting. Returns the buffer the system
    // should hold from now on, or 0 for no change.
    int turn(std::int64_t endMs, std::size_t datagrams, std::size_t payload, bool leftWaiting);

    int size() const { return m_size; }

private:
    int m_size = Initial;
    // Since the end of a turn that left packets waiting: the bytes read after it.
    std::int64_t m_since = -1;
    std::size_t m_held = 0;
};
