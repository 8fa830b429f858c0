#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>

// A print scheduler of the test's own, in a folder of its own, listening only on a socket there
// and kept off any session bus. Its queues print to nothing and keep every job's data.
class PrivateScheduler {
public:
    explicit PrivateScheduler(const QString& folder);
    ~PrivateScheduler();
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;

    // False when the scheduler is not installed here.
    static bool Installed();

    QString socket() const;
    // Starts the scheduler with these queues, the first of them the default; false (with the
    // reason in *error) when anything fails.
    bool start(const QStringList& queues, QString* error);

    // The data of every job the queues have taken.
    QList<QByteArray> jobs() const;
    // How many jobs this queue has finished.
    int finishedJobs(const QString& queue) const;
    // Runs one of the print system's tools against this scheduler.
    bool tool(const QString& program, const QStringList& arguments,
              QByteArray* output = nullptr) const;

private:
    QString path(const char* name) const;
    bool writeConfiguration() const;

    QDir m_folder;
    QProcess m_cupsd;
};
