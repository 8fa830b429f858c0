/*
 * Gives a test its own sound output and measures what was played there. load creates a null sink
 * with pactl, record runs parec on the sink's monitor, and samples moves the bytes received into
 * m_samples while refining the estimate of when the recording began. The analysis methods look
 * only at m_samples as it stands, so call samples or waitForSamples before them. finish undoes the
 * set-up and also runs from the destructor.
 */
#include "PulseSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// On failure the output receives pactl's error text instead of its result, which load uses for its
// message. Trimming leaves load the bare module index that unloading needs later.
bool runPactl(const QStringList& arguments, QString* output) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), arguments);
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        if (output)
            *output = QString::fromLocal8Bit(pactl.readAllStandardError());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
    return true;
}

}  // namespace

PulseSink::~PulseSink() {
    finish();
}

QString PulseSink::serverAddress() {
    return qEnvironmentVariable("PULSE_SERVER");
}

bool PulseSink::servicesRequired() {
    return qEnvironmentVariable("KELVOR_REQUIRE_SERVICES") == u"1";
}

bool PulseSink::load(QString* error) {
    // The process id keeps the sinks of test processes running side by side apart.
    m_sinkName = QStringLiteral("kelvor_test_%1").arg(QCoreApplication::applicationPid());
    if (!runPactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + m_sinkName},
                  &m_module)) {
        *error = QStringLiteral("pactl load-module failed: ") + m_module;
        // The string holds error text at this point; left in place, finish would try to unload a
        // module by that name.
        m_module.clear();
        return false;
    }
    // Set only once the sink exists, so a failed load leaves the variable alone.
    qputenv("PULSE_SINK", m_sinkName.toUtf8());
    return true;
}

bool PulseSink::record(QString* error, int latencyMs) {
    // Keeps parec's messages out of the sample bytes.
    m_recorder.setProcessChannelMode(QProcess::SeparateChannels);
    m_recorder.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), m_sinkName + QStringLiteral(".monitor"),
                      QStringLiteral("--latency-msec=%1").arg(latencyMs), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(sampleRate)});
    if (!m_recorder.waitForStarted(5000)) {
        *error = QStringLiteral("parec did not start");
        return false;
    }
    // A fresh sink delivers its first recording in one late block.
    const QDeadlineTimer deadline(10000);
    // samples does the draining here, so its result also ends the wait. If nothing comes, parec
    // keeps running until finish stops it.
    while (samples().isEmpty() && !deadline.hasExpired())
        m_recorder.waitForReadyRead(100);
    if (m_samples.isEmpty()) {
        *error = QStringLiteral("parec delivered nothing");
        return false;
    }
    return true;
}

void PulseSink::finish() {
    // The recorder goes before the sink it reads from. SIGINT lets parec end by itself, with kill
    // as the fallback after three seconds. Both blocks check for something to undo, so a second
    // call does nothing.
    if (m_recorder.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_recorder.processId()), SIGINT);
        if (!m_recorder.waitForFinished(3000)) {
            m_recorder.kill();
            m_recorder.waitForFinished(3000);
        }
    }
    if (!m_module.isEmpty()) {
        runPactl({QStringLiteral("unload-module"), m_module}, nullptr);
        m_module.clear();
    }
}

int PulseSink::streamCount() const {
    // "index<TAB>name<TAB>..." per sink, then "index<TAB>sink index<TAB>..." per stream.
    QString sinks;
    QString streams;
    if (!runPactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")},
                  &sinks) ||
        !runPactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
                  &streams))
        return -1;
    // Streams refer to their sink by index, so the name is looked up first. If our sink is on a
    // line starting with 7, a stream line "31<TAB>7" counts. A sink that is not listed gives -1,
    // not 0.
    QString sinkIndex;
    for (const QString& line : sinks.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1] == m_sinkName)
            sinkIndex = fields[0];
    }
    if (sinkIndex.isEmpty())
        return -1;
    int count = 0;
    for (const QString& line : streams.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() > 1 && fields[1] == sinkIndex)
            ++count;
    }
    return count;
}

QStringList PulseSink::streamApplicationNames() {
    QString listing;
    if (!runPactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &listing))
        return {};
    QStringList names;
    const QString prefix = QStringLiteral("application.name = \"");
    for (const QString& line : listing.split(u'\n')) {
        const QString field = line.trimmed();
        // Cuts off the prefix and the closing quote: a line for the name x has 22 characters, the
        // prefix takes 20, and one remains.
        if (field.startsWith(prefix) && field.endsWith(u'"'))
            names << field.mid(prefix.size(), field.size() - prefix.size() - 1);
    }
    return names;
}

qint64 PulseSink::clock() {
    // The timer starts at the first call and is shared by the whole process, so times compare
    // across instances.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.nsecsElapsed();
}

const QVector<qint16>& PulseSink::samples() {
    // A read can end in the middle of a sample, so the odd byte waits in m_pending: 5 bytes give 2
    // samples and leave 1 byte for the next call.
    m_pending += m_recorder.readAllStandardOutput();
    const qsizetype whole = m_pending.size() / 2;
    if (whole == 0)
        return m_samples;
    const qint64 now = clock();
    const qsizetype old = m_samples.size();
    m_samples.resize(old + whole);
    std::memcpy(m_samples.data() + old, m_pending.constData(), static_cast<size_t>(whole) * 2);
    m_pending.remove(0, whole * 2);
    // Subtracts the length of everything recorded from the arrival time: 4800 samples last 0.1 s,
    // so having them at 1.0 s puts the start at 0.9 s. Delay only makes this value later, so the
    // smallest one comes from the promptest arrival.
    const qint64 start = now - qint64(m_samples.size()) * 1'000'000'000 / sampleRate;
    m_earliestStart = std::min(m_earliestStart, start);
    return m_samples;
}

// Returns as soon as any data arrives, so one call may bring far less than the given time's worth.
// Loop on position to reach a certain amount.
void PulseSink::waitForSamples(int milliseconds) {
    m_recorder.waitForReadyRead(milliseconds);
    samples();
}

qsizetype PulseSink::positionAt(qint64 nanoseconds) const {
    if (m_earliestStart == std::numeric_limits<qint64>::max())
        return -1;
    // With a start at 0.9 s, the time 1.5 s gives position 28800. A time before the start gives a
    // negative position, which the analysis methods raise to 0.
    return qsizetype((nanoseconds - m_earliestStart) * sampleRate / 1'000'000'000);
}

// Limits past either end are pulled into the recording, and an empty range gives -1. The result is
// an index into the whole recording, not an offset from the given start.
qsizetype PulseSink::firstSound(qsizetype from, qsizetype to) {
    to = std::min(to, m_samples.size());
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (!silent(m_samples[i]))
            return i;
    }
    return -1;
}

qsizetype PulseSink::lastSound(qsizetype from, qsizetype to) {
    to = std::min(to, m_samples.size());
    for (qsizetype i = to - 1; i >= std::max<qsizetype>(from, 0); --i) {
        if (!silent(m_samples[i]))
            return i;
    }
    return -1;
}

qsizetype PulseSink::longestSilence(qsizetype from, qsizetype to) {
    to = std::min(to, m_samples.size());
    qsizetype longest = 0;
    qsizetype run = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        // Any audible sample resets the run. Silence touching either end of the range counts like
        // silence in the middle.
        run = silent(m_samples[i]) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A silence is added only when a later sound closes it, so leading and trailing silence never
// count. With shortestGap 3, a sound, 2 silent samples, a sound, 3 silent samples and a sound give
// 1 + 3 + 1 = 5.
qsizetype PulseSink::audibleSamples(qsizetype from, qsizetype to, qsizetype shortestGap) {
    to = std::min(to, m_samples.size());
    qsizetype audible = 0;
    qsizetype run = 0;
    bool heard = false;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (silent(m_samples[i])) {
            ++run;
            continue;
        }
        // A short silence between two sounds belongs to the sound.
        audible += 1 + (heard && run < shortestGap ? run : 0);
        heard = true;
        run = 0;
    }
    return audible;
}

int PulseSink::largestStep(qsizetype from, qsizetype to) {
    to = std::min(to, m_samples.size());
    int largest = 0;
    // Starts one past the first sample so that both of a pair lie in the range; fewer than two
    // samples give 0. The difference is taken as int because two 16-bit samples can be 65535
    // apart.
    for (qsizetype i = std::max<qsizetype>(from, 0) + 1; i < to; ++i)
        largest = std::max(largest, std::abs(int(m_samples[i]) - int(m_samples[i - 1])));
    return largest;
}
