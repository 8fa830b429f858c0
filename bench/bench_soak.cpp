// A console left running: the stage with all six panels and the view, the random lights, the
// twin circles, the hum and a show-control client sending one change every 100 ms, for a given
// time. Prints the program's resident memory, open descriptors, X resources (counted by the X
// server's X-Resource extension) and processor use after a warm-up minute, once a minute, and
// at the end, then whether the descriptors and X resources stayed the same and the resident
// memory grew by at most 1 MB. Asserts nothing.
//
//   bench_soak [MINUTES]            (default 10; DISPLAY and a sound server, PULSE_SERVER, set)
//
// The program's own arguments can be replaced with KELVOR_SOAK_ARGUMENTS (space-separated).
#include "tests/support/ToneFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace {

// Starts the program as a child process and watches it from outside: memory, descriptors and
// processor time come from /proc, and the resource counts come over an X connection of the
// benchmark's own. The main loop is paced by deadlines; one sends the next OSC message by UDP to
// the loopback address, another takes a Sample and prints it. Three samples carry the results: the
// previous one gives the processor share of a line, the one at the end of the warm-up is the
// baseline, and the last is compared with it. The last sample has to be taken before the child is
// told to end.
constexpr int warmUpSeconds = 60;
constexpr int sendEveryMs = 100;
constexpr int reportEverySeconds = 60;
constexpr quint16 oscPort = 39461;

// OSC strings end in at least one null and fill whole 4-byte units. The first append is therefore
// unconditional: the 28-byte address "/kelvor/panel/2/YellowLight1" becomes 32 bytes, while ",i"
// becomes 4.
QByteArray padded(QByteArray bytes) {
    bytes.append('\0');
    while (bytes.size() % 4)
        bytes.append('\0');
    return bytes;
}

// Address, type tag and argument follow one another, the argument as 4 big-endian bytes, which
// needs no padding. With a 28-byte address the message is 32 + 4 + 4 = 40 bytes.
QByteArray oscInt(const QByteArray& address, qint32 value) {
    QByteArray argument(4, '\0');
    qToBigEndian(value, argument.data());
    return padded(address) + padded(",i") + argument;
}

QByteArray oscFloat(const QByteArray& address, float value) {
    // The float's bits are copied unchanged into an integer so that the byte order is turned on
    // the integer: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray argument(4, '\0');
    qToBigEndian(bits, argument.data());
    return padded(address) + padded(",f") + argument;
}

// The changes the client sends in turn: lamps on and off, a knob up and down, a lever round.
QByteArray change(long step) {
    // The remainder picks the control and step / 4 counts the rounds, so a control gets a new
    // value every fourth message. Steps 0 and 4 both address panel 2, with 0 and then 1.
    switch (step % 4) {
        case 0:
            return oscInt("/kelvor/panel/2/YellowLight1", static_cast<qint32>(step / 4 % 2));
        case 1:
            return oscFloat("/kelvor/panel/6/SmallKnob_FarLeft", (step / 4 % 2) ? 1.0f : 0.0f);
        case 2:
            return oscInt("/kelvor/panel/3/YellowLight1", static_cast<qint32>(step / 4 % 2));
        default:
            // Ten rounds climb from 0.0 to 0.9 and then start again: step 39 gives 9 / 10 = 0.9,
            // and step 43 gives 10 % 10 = 0.
            return oscFloat("/kelvor/panel/6/LargeKnob_Middle", (step / 4 % 10) / 10.0f);
    }
}

struct Sample {
    double seconds = 0;  // since the program started
    // The -1 here and in xResourcesTotal marks a figure that could not be read, which keeps it
    // apart from a real zero.
    long rssKiB = -1;
    int descriptors = -1;
    std::map<QByteArray, long> xResources;  // by type
    long xResourcesTotal = -1;
    double cpuSeconds = 0;  // user and system
};

long rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   51200 kB" loses its label and padding, and the part before the
        // next space is the number, here 51200.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int descriptors(qint64 pid) {
    // Open sockets, pipes and devices appear here as entries that are neither plain files nor
    // directories; without QDir::System they would be left out of the count. A directory that
    // cannot be read gives an empty list and so 0.
    return static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                .size());
}

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The command name may itself hold spaces or parentheses, so the split begins after the last
    // ')'. Index 0 is then the line's 3rd field, which puts the 14th and 15th at 11 and 12.
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The kernel gives both times in clock ticks; at 100 ticks a second, 250 ticks are 2.5 s.
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// The X server's own count of what the program's connection holds, by resource type.
class XResources {
public:
    // The null display name makes xcb use DISPLAY. xcb_connect returns an object even when it
    // fails, so the failure shows up in count(), which tests the connection first.
    XResources() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XResources() { xcb_disconnect(m_connection); }
    // The destructor closes the connection, so a copy would close it a second time.
    XResources(const XResources&) = delete;
    XResources& operator=(const XResources&) = delete;

    // Fills in the resource fields, or returns false and leaves them as they were: an empty map
    // and a total of -1. The total is set to 0 only once the reply is there.
    bool count(qint64 pid, Sample* sample) {
        if (xcb_connection_has_error(m_connection))
            return false;
        const std::optional<std::uint32_t> client = clientOf(pid);
        if (!client)
            return false;
        const auto cookie = xcb_res_query_client_resources(m_connection, *client);
        // xcb hands over replies allocated with malloc, hence std::free as the deleter. The
        // iterator below points into this memory, so the reply has to outlive the loop.
        const std::unique_ptr<xcb_res_query_client_resources_reply_t, decltype(&std::free)> reply(
            xcb_res_query_client_resources_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return false;
        sample->xResourcesTotal = 0;
        xcb_res_type_iterator_t types = xcb_res_query_client_resources_types_iterator(reply.get());
        for (; types.rem; xcb_res_type_next(&types)) {
            const QByteArray name = atomName(types.data->resource_type);
            sample->xResources[name] += types.data->count;
            sample->xResourcesTotal += types.data->count;
        }
        return true;
    }

private:
    // The client whose process is pid: its resource base, as the extension names clients.
    std::optional<std::uint32_t> clientOf(qint64 pid) {
        // XCB_NONE in the client field asks about all clients, and the mask asks for their process
        // ids. The reply is then searched for pid, and the first match is returned.
        xcb_res_client_id_spec_t all{XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto cookie = xcb_res_query_client_ids(m_connection, 1, &all);
        const std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
            xcb_res_query_client_ids_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply)
            return std::nullopt;
        xcb_res_client_id_value_iterator_t ids = xcb_res_query_client_ids_ids_iterator(reply.get());
        for (; ids.rem; xcb_res_client_id_value_next(&ids)) {
            // The length is in 32-bit words; an entry without a value must be skipped before the
            // next line reads its first word.
            if (xcb_res_client_id_value_value_length(ids.data) < 1)
                continue;
            if (static_cast<qint64>(*xcb_res_client_id_value_value(ids.data)) != pid)
                continue;
            // A value names the client it describes (its resource base) and its length.
            [[maybe_unused]] const auto& [named, length] = *ids.data;
            [[maybe_unused]] const auto& [client, mask] = named;
            // The bindings refer into the reply, and the return copies the number out before the
            // reply is freed.
            return client;
        }
        return std::nullopt;
    }

    // Asks the server for the name, one round trip for each call. The name has no closing null, so
    // its length is passed along; without a reply the atom's number stands in as the key.
    QByteArray atomName(xcb_atom_t atom) {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr),
            &std::free);
        if (!reply)
            return QByteArray::number(atom);
        return QByteArray(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    }

    xcb_connection_t* m_connection;
};

void print(const char* label, const Sample& sample, const Sample* before) {
    QByteArray types;
    for (const auto& [name, count] : sample.xResources)
        types += " " + name + "=" + QByteArray::number(static_cast<qlonglong>(count));
    // Processor time over elapsed time between the two samples: 3 s of work in 60 s prints 5.0,
    // and a program keeping two cores busy would print about 200. The comparison of times also
    // rules out a division by zero.
    const double cpu =
        before && sample.seconds > before->seconds
            ? 100.0 * (sample.cpuSeconds - before->cpuSeconds) / (sample.seconds - before->seconds)
            : 0.0;
    std::printf("%-8s t=%6.0f s  RSS %7ld KiB  fds %3d  X resources %5ld (%s )  CPU %5.1f %%%s\n",
                label, sample.seconds, sample.rssKiB, sample.descriptors, sample.xResourcesTotal,
                types.trimmed().constData(), cpu, before ? " since the previous line" : "");
    // Makes the line appear at once even when the output goes to a file or pipe, where it would
    // otherwise wait in the buffer during a long run.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Written as a negation so that NaN is refused too. Text that is not a number reads as 0 and
    // is refused, as is exactly 1, since 60 > 60 is false; 1.5 gives 90 and passes.
    if (!(minutes * 60 > warmUpSeconds)) {
        std::fprintf(stderr, "bench_soak: give more than one minute\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_soak: needs an X display (DISPLAY)\n");
        return 2;
    }

    // Declared before the QProcess and so destroyed after it, which keeps the hum file and the
    // configuration folder in place while the child runs, on early returns too.
    QTemporaryDir folder;
    const QString hum = folder.filePath(QStringLiteral("hum.wav"));
    if (!folder.isValid() || !WriteToneFile(hum, 8000)) {
        std::fprintf(stderr, "bench_soak: cannot write the hum file\n");
        return 1;
    }
    QStringList arguments{"--stage",
                          "--show",
                          "all",
                          "--view",
                          "--lights",
                          "--circles",
                          "cw,ccw",
                          "--hum-file",
                          hum,
                          "--osc",
                          QString::number(oscPort)};
    if (!qEnvironmentVariableIsEmpty("KELVOR_SOAK_ARGUMENTS")) {
        // Splitting at spaces means that no argument can contain one. The word HUM is replaced by
        // the tone file's path wherever it occurs; the client below keeps sending to oscPort
        // whatever these arguments say.
        arguments = qEnvironmentVariable("KELVOR_SOAK_ARGUMENTS").split(u' ', Qt::SkipEmptyParts);
        arguments.replaceInStrings(QStringLiteral("HUM"), hum);
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder.filePath(QStringLiteral("config")));
    // Keeps Qt from choosing another platform such as Wayland, where the child would not be an X
    // client whose resources can be counted.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KELVOR_BINARY), arguments);
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_soak: the program did not start\n");
        return 1;
    }
    const qint64 pid = program.processId();
    std::printf("bench_soak: %s %s for %.0f min\n", KELVOR_BINARY, qPrintable(arguments.join(u' ')),
                minutes);

    QUdpSocket client;
    XResources x;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // Reads the figures one after another, so they are close in time but not from one instant. The
    // result of count() can be ignored because a failure leaves the total at -1.
    const auto take = [&] {
        Sample sample;
        sample.seconds = started.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0;
        sample.rssKiB = rssKiB(pid);
        sample.descriptors = descriptors(pid);
        x.count(pid, &sample);
        sample.cpuSeconds = cpuSeconds(pid);
        return sample;
    };

    long step = 0;
    std::optional<Sample> warm;
    // Taken right after the start, so that the processor share on the "warm" line covers the
    // warm-up.
    Sample previous = take();
    // The given time includes the warm-up: with 10 minutes, the final comparison spans about 9.
    const QDeadlineTimer end(static_cast<qint64>(minutes * 60 * 1000));
    QDeadlineTimer nextSend(0);
    QDeadlineTimer nextReport(warmUpSeconds * 1000);
    while (!end.hasExpired()) {
        if (program.state() != QProcess::Running) {
            std::printf("bench_soak: the program ended early (status %d)\n", program.exitCode());
            return 1;
        }
        if (nextSend.hasExpired()) {
            client.writeDatagram(change(step++), QHostAddress::LocalHost, oscPort);
            // Counted from now, not from the missed deadline, so a delay moves later messages back
            // instead of causing a burst.
            nextSend.setRemainingTime(sendEveryMs);
        }
        if (nextReport.hasExpired()) {
            const Sample now = take();
            // The label depends on warm being still empty, so the baseline is stored after this
            // call.
            print(warm ? "minute" : "warm", now, &previous);
            if (!warm)
                warm = now;
            previous = now;
            nextReport.setRemainingTime(reportEverySeconds * 1000);
        }
        // Serves as the loop's sleep and, as no event loop runs, also lets QProcess notice that
        // the child has ended. It wakes at the nearer deadline; the floor of 1 ms keeps the loop
        // from spinning when one has just passed.
        program.waitForFinished(static_cast<int>(
            std::max<qint64>(1, std::min(nextSend.remainingTime(), nextReport.remainingTime()))));
    }
    // The child must still be running here, because its /proc entries and its X connection go away
    // with it.
    const Sample last = take();
    print("end", last, &previous);
    std::printf("changes sent: %ld\n", step);
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();

    const bool sameDescriptors = last.descriptors == warm->descriptors;
    // Compares type by type, which is stricter than the totals: one pixmap more and one window
    // fewer leave the total equal but count as a change.
    const bool sameResources = last.xResources == warm->xResources;
    // Shrinking gives a negative number, which passes the 1024 KiB limit below.
    const long grewKiB = last.rssKiB - warm->rssKiB;
    std::printf(
        "after warm-up to end: fds %d -> %d (%s), X resources %ld -> %ld (%s), "
        "RSS %+ld KiB (%s), CPU %.1f %% on average\n",
        warm->descriptors, last.descriptors, sameDescriptors ? "same" : "CHANGED",
        warm->xResourcesTotal, last.xResourcesTotal, sameResources ? "same" : "CHANGED", grewKiB,
        grewKiB <= 1024 ? "within 1 MB" : "MORE THAN 1 MB",
        100.0 * (last.cpuSeconds - warm->cpuSeconds) / (last.seconds - warm->seconds));
    return 0;
}
