/*
 * Gives each kind of problem its fixed wording; the pointers lead to string literals, valid for
 * the whole run and not to be freed.
 */
#include "remote/RemoteFault.h"

const char* RemoteProblemText(RemoteProblem problem) {
    switch (problem) {
        case RemoteProblem::Malformed:
            return "malformed packet";
        case RemoteProblem::UnknownAddress:
            return "unknown address";
        case RemoteProblem::NoSuchPanel:
            return "no such panel";
        case RemoteProblem::NoSuchControl:
            return "no such control";
        case RemoteProblem::WrongArguments:
            return "wrong argument types or count";
        case RemoteProblem::OutOfRange:
            return "value out of range";
        case RemoteProblem::Overloaded:
            return "more waiting than the console keeps, dropped";
        case RemoteProblem::Unsent:
            return "reply not sent";
    }
    // Reached only by a value that is no enumerator; without a default above, compilers can warn
    // of a kind lacking its text.
    return "problem";
}
