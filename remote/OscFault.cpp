/*
 * Maps each kind of OSC problem to a fixed English phrase; the strings are literals, so callers
 * need not free or copy them.
 */
#include "remote/OscFault.h"

const char* OscProblemText(OscProblem problem) {
    switch (problem) {
        case OscProblem::Malformed:
            return "malformed packet";
        case OscProblem::UnknownAddress:
            return "unknown address";
        case OscProblem::NoSuchPanel:
            return "no such panel";
        case OscProblem::NoSuchControl:
            return "no such control";
        case OscProblem::WrongArguments:
            return "wrong argument types or count";
        case OscProblem::OutOfRange:
            return "value out of range";
        case OscProblem::Overloaded:
            return "more waiting than the console keeps, dropped";
    }
    // Reached when the value matches no case above, so the result is never null.
    return "problem";
}
