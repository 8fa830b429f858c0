#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// Runs the work that reaches the print system on a thread of its own, one piece at a time, and
// reports each outcome back on the window thread within a bound, so that a print system that
// stops answering never freezes the windows. Nothing waits for the thread: a call hung in the
// print system holds up neither the windows nor the end of the program.
class PrintThread {
public:
    // Work done on the print thread. It returns its failure, or an empty string when it
    // succeeded. `abandoned` turns true once the window thread has stopped waiting for it: work
    // that has not yet handed anything to the print system should then give up.
    using Work = std::function<QString(const std::atomic_bool& abandoned)>;
    // Called on the window thread, once per piece of work, with the failure or an empty string.
    using Done = std::function<void(const QString& failure)>;

    // Queues `work`. `done` gets the work's own outcome, or `late` when `bound` passes first;
    // then the work is abandoned, and when it was still held in a call of the print system the
    // next work goes to a fresh thread rather than waiting behind it. Call on the window thread.
    static void Run(Work work, std::chrono::milliseconds bound, const QString& late, Done done);
};
