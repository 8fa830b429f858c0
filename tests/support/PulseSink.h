#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QVector>
#include <limits>

// A null sink of the test's own on the sound server named by PULSE_SERVER, made the sink that
// sounds of this process go to (PULSE_SINK), and a recording of what reaches it: mono 16-bit
// samples at sampleRate, appended while the event loop runs.
class PulseSink {
public:
    static constexpr int sampleRate = 48000;

    PulseSink() = default;
    ~PulseSink();
    PulseSink(const PulseSink&) = delete;
    PulseSink& operator=(const PulseSink&) = delete;

    // Empty when the tests were not given a server.
    static QString serverAddress();
    // True when a missing server must fail the suite rather than skip it.
    static bool servicesRequired();

    // Loads the sink and starts recording; waits until the first samples arrived.
    bool start(QString* error) { return load(error) && record(error); }
    // The two steps of start: a sink with no recorder attached runs as a desktop's does,
    // waking the server only as often as the streams into it ask.
    bool load(QString* error);
    // The recorder asks the server for the given latency, which also bounds how far ahead of
    // time the sink renders the sound.
    bool record(QString* error, int latencyMs = 20);
    void finish();

    // Streams playing into this sink now; -1 when the server cannot be asked.
    int streamCount() const;
    // The application names of all streams playing on the server.
    static QStringList streamApplicationNames();

    // Samples recorded so far; positions are indexes into this.
    const QVector<qint16>& samples();
    qsizetype position() { return samples().size(); }
    // Waits up to the given time for more samples and takes them in.
    void waitForSamples(int milliseconds);
    // The recording's position at the given time of clock(), estimated from when samples
    // arrived: a sample never arrives before the sink rendered it, so the estimate errs early
    // by the delivery's delay, and late by as much as the sink renders ahead of time (up to the
    // recorder's latency). -1 before anything arrived.
    qsizetype positionAt(qint64 nanoseconds) const;
    static qint64 clock();
    static qsizetype samplesFor(int milliseconds) {
        return qsizetype(sampleRate) * milliseconds / 1000;
    }

    // Analysis of samples [from, to) with a silence threshold well below the test tones.
    qsizetype firstSound(qsizetype from, qsizetype to);
    qsizetype lastSound(qsizetype from, qsizetype to);
    qsizetype longestSilence(qsizetype from, qsizetype to);
    // Samples in audible stretches, where silences shorter than the given length (a wave's
    // zero crossings) count as sound.
    qsizetype audibleSamples(qsizetype from, qsizetype to, qsizetype shortestGap);
    // The largest change from one sample to the next: a wave that jumps has lost its place.
    int largestStep(qsizetype from, qsizetype to);

private:
    static bool silent(qint16 sample) { return sample >= -64 && sample <= 64; }

    QString m_sinkName;
    QString m_module;
    QProcess m_recorder;
    QByteArray m_pending;
    QVector<qint16> m_samples;
    // The clock minus the recorded time, at its smallest over every arrival so far.
    qint64 m_earliestStart = std::numeric_limits<qint64>::max();
};
