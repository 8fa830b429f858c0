#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QVector>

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
    bool start(QString* error);
    void finish();

    // Streams playing into this sink now; -1 when the server cannot be asked.
    int streamCount() const;
    // The application names of all streams playing on the server.
    static QStringList streamApplicationNames();

    // Samples recorded so far; positions are indexes into this.
    const QVector<qint16>& samples();
    qsizetype position() { return samples().size(); }
    static qsizetype samplesFor(int milliseconds) {
        return qsizetype(sampleRate) * milliseconds / 1000;
    }

    // Analysis of samples [from, to) with a silence threshold well below the test tones.
    qsizetype firstSound(qsizetype from, qsizetype to);
    qsizetype lastSound(qsizetype from, qsizetype to);
    qsizetype longestSilence(qsizetype from, qsizetype to);

private:
    static bool silent(qint16 sample) { return sample >= -64 && sample <= 64; }

    QString m_sinkName;
    QString m_module;
    QProcess m_recorder;
    QByteArray m_pending;
    QVector<qint16> m_samples;
};
