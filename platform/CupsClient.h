#pragma once

#include "platform/Exception.h"

#include <QString>

// Questions to the print system's scheduler, each with a bound of a few seconds: a stopped
// scheduler still takes connections and then never answers, and the client library's own calls
// would wait about a minute for it. The library keeps its state per thread; every call here
// works on the calling thread's.
namespace CupsClient {

enum class Scheduler { Answered, NotRunning, NotResponding };

struct QueueState {
    Scheduler scheduler = Scheduler::NotRunning;
    bool exists = false;
    bool accepting = false;
    bool stopped = false;
};

// Asks about `queue` (chosen as "name/instance"; the scheduler knows only the name), or, when
// `queue` is empty, only whether the scheduler answers. Blocks for at most about 5 s.
QueueState Ask(const QString& queue);

// Throws what keeps a job from reaching `queue`: a job sent to a queue that rejects jobs or is
// stopped would be reported as printed while nothing comes out. An empty queue means that the
// system has no printer at all.
void CheckQueue(const QString& queue);
// Throws unless the scheduler answers.
void CheckScheduler();

// Makes this thread look again for the scheduler the settings name (CUPS_SERVER, client.conf)
// and refuse questions for a password, which the library would otherwise ask on the terminal
// or, through Qt's handler, in a window that only the window thread may open.
void PrepareThread();

// Makes this thread look again for the scheduler the settings name.
void ForgetServer();

// The failure of the last request this thread made, or an empty string when it succeeded.
QString LastRequestFailure();

EPrinter NotResponding();
EPrinter NoPrinter();

}  // namespace CupsClient
