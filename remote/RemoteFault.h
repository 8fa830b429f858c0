#pragma once

#include <string>

// What was wrong with a packet or a message from outside; each kind is reported on its own.
enum class RemoteProblem {
    Malformed,
    UnknownAddress,
    NoSuchPanel,
    NoSuchControl,
    WrongArguments,
    OutOfRange,
    Overloaded,
    Unsent,
};

struct RemoteFault {
    RemoteProblem problem;
    std::string detail;  // what the sender sent, as far as it helps to find the fault
};

// The problem in a few words, for a log line.
const char* RemoteProblemText(RemoteProblem problem);
