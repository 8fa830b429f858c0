/*
 * Sends prints through TPrinter and checks both the outcome it reports and what arrives in a queue
 * or file. PrintOutcome starts a print and its callback stores the failure text, while the test
 * runs the event loop until that is known; an empty text means success. The print system is
 * swapped through the environment: an override object points CUPS_SERVER at a private scheduler, a
 * stalling proxy or a silent socket for its own lifetime, so it must exist before the print
 * starts. The choice held by Printer() outlives a single case, so cases that use it set it first.
 */
#include "support/ConsoleFixture.h"
#include "support/PrivateScheduler.h"
#include "support/StallingProxy.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/BitBtn.h"
#include "platform/Exception.h"
#include "platform/Menus.h"
#include "platform/Printer.h"
#include "platform/PrinterSetupDialog.h"
#include "shell/Main.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <optional>

namespace {

QString cupsQueue() {
    return qEnvironmentVariable("KELVOR_CUPS_QUEUE");
}
QString cupsOut() {
    return qEnvironmentVariable("KELVOR_CUPS_OUT");
}
// With the value "1" a missing service fails a test instead of skipping it, so a run that is meant
// to have everything cannot pass by leaving tests out.
bool servicesRequired() {
    return qEnvironmentVariable("KELVOR_REQUIRE_SERVICES") == u"1";
}

// The printer's bound on one job, and the longest the user may wait for its error box.
constexpr int kErrorBoxBoundMs = 10000;

}  // namespace

// Tests that print for real need the queue that scripts/cups-start.sh sets up.
#define REQUIRE_CUPS()                                                                    \
    do {                                                                                  \
        if (cupsQueue().isEmpty() || cupsOut().isEmpty()) {                               \
            if (servicesRequired())                                                       \
                QFAIL("KELVOR_CUPS_QUEUE and KELVOR_CUPS_OUT are not set");               \
            QSKIP("no print queue: run scripts/cups-start.sh and export what it prints"); \
        }                                                                                 \
    } while (false)

// QFAIL and QSKIP return from the function they stand in, so this has to be a macro, used directly
// in the test function and before anything that needs the scheduler.
#define REQUIRE_SCHEDULER()                                         \
    do {                                                            \
        if (!PrivateScheduler::Installed()) {                       \
            if (servicesRequired())                                 \
                QFAIL("no /usr/sbin/cupsd");                        \
            QSKIP("the print system's scheduler is not installed"); \
        }                                                           \
    } while (false)

namespace {

// Sets an environment variable, or removes it, for as long as it lives.
class EnvironmentOverride {
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a string
    // literal does. Whether the variable was set is remembered apart from its value, so that the
    // destructor can remove it again instead of leaving it empty.
    EnvironmentOverride(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would put the old value back a second time, perhaps after someone else had changed
    // the variable.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

// Points the printer at another scheduler for as long as it lives.
class SchedulerOverride : public EnvironmentOverride {
public:
    // CUPS takes a server name that starts with a slash as the path of a local socket, so the full
    // path is all it needs.
    explicit SchedulerOverride(const QString& socketPath)
        : EnvironmentOverride("CUPS_SERVER", socketPath.toLocal8Bit()) {}
};

// A scheduler that was stopped: its socket takes connections, and nobody ever answers them.
class StoppedScheduler {
public:
    // Nothing here calls accept: the kernel completes up to the backlog's number of connections by
    // itself, so a client connects, sends its request and waits. The path must be free, since bind
    // fails on one that exists, and short enough for sun_path. Any failure shows only in
    // listening(), which callers check.
    explicit StoppedScheduler(const QString& socketPath) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = socketPath.toLocal8Bit();
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        m_listening = m_fd >= 0 &&
                      ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_fd, 16) == 0;
    }
    // Closing the socket leaves its file in the folder, which is why the tests remove the path
    // before they use it again.
    ~StoppedScheduler() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoppedScheduler(const StoppedScheduler&) = delete;
    StoppedScheduler& operator=(const StoppedScheduler&) = delete;
    bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

// Blocks for up to a minute. A tool that does not start, runs too long, crashes or exits with
// anything but 0 gives false and a warning with its error text; output is filled only on success.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Turns a queue state back on, whatever the test did in between.
class QueueRestorer {
public:
    // Make this before the queue is changed, so that a check failing right after the change still
    // turns the queue back on.
    QueueRestorer(QString queue) : m_queue(std::move(queue)) {}
    // Both tools run whichever state was changed, so the object need not be told. A failure here
    // only leaves a warning, as a destructor cannot fail the test.
    ~QueueRestorer() {
        runTool(QStringLiteral("cupsaccept"), {m_queue});
        runTool(QStringLiteral("cupsenable"), {m_queue});
    }
    QueueRestorer(const QueueRestorer&) = delete;
    QueueRestorer& operator=(const QueueRestorer&) = delete;

private:
    QString m_queue;
};

// A window that counts how often it is painted.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// One print and its outcome, as the window thread hears of it.
class PrintOutcome {
public:
    // Starts the print; returns at once.
    void start(TPrinter& printer, const QImage& image) {
        // The clock starts before PrintImage, so time spent inside that call counts too. The
        // callback holds this object's address, so the object must stay where it is until the
        // outcome is known.
        m_clock.start();
        printer.PrintImage(image, 96, [this](const QString& failure) {
            m_failure = failure;
            m_elapsed = m_clock.elapsed();
        });
    }
    bool known() const { return m_failure.has_value(); }
    // Valid only once known() is true; before that there is no text to refer to.
    const QString& failure() const { return *m_failure; }
    qint64 elapsed() const { return m_elapsed; }

private:
    QElapsedTimer m_clock;
    // No value means that the print is still under way; an empty string means that it succeeded.
    std::optional<QString> m_failure;
    qint64 m_elapsed = -1;
};

// Four quadrants of distinct colours, so that a render shows where each corner went.
QImage quadrants() {
    // A new QImage has undefined pixels, but the four rectangles of 297 by 179 cover all of its
    // 594 by 358. Both sizes are even, so the quadrants meet exactly in the middle.
    QImage image(594, 358, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 297, 179, QColor(255, 0, 0));
    painter.fillRect(297, 0, 297, 179, QColor(255, 255, 0));
    painter.fillRect(0, 179, 297, 179, QColor(128, 128, 0));
    painter.fillRect(297, 179, 297, 179, QColor(0, 0, 255));
    return image;
}

// Returns bare names in a set, so that what a print added is a plain set difference.
QSet<QString> pdfsIn(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// The queue writes its PDF while the test watches the folder. A PDF ends with the %%EOF marker, so
// a file without it in its last 32 bytes is still being written. The size check also keeps the
// seek from going before the start.
bool finishedPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    file.seek(file.size() - 32);
    return file.readAll().contains("%%EOF");
}

// The PDFs that appeared in the queue's folder since `before` and are completely written.
QStringList newPdfs(const QSet<QString>& before) {
    // The folder is read anew on each call, so this can be polled. A file that is there but
    // unfinished is left out and turns up on a later call.
    QStringList found;
    for (const QString& name : pdfsIn(cupsOut()) - before) {
        const QString path = QDir(cupsOut()).filePath(name);
        if (finishedPdf(path))
            found << path;
    }
    return found;
}

// Each channel may be off by 8, so 128 matches anything from 120 to 136. That allows for rounding
// in the render but not for a mix of two quadrants' colours.
bool near(QRgb actual, QColor expected) {
    return qAbs(qRed(actual) - expected.red()) <= 8 &&
           qAbs(qGreen(actual) - expected.green()) <= 8 &&
           qAbs(qBlue(actual) - expected.blue()) <= 8;
}

TPrinterChoice queueChoice(const QString& queue) {
    TPrinterChoice choice;
    choice.printerName = queue;
    return choice;
}

TPrinterChoice fileChoice(const QString& file) {
    TPrinterChoice choice;
    choice.outputFileName = file;
    return choice;
}

}  // namespace

// The printer: where a print goes, what comes out, every way a print cannot happen, and that
// none of it holds up the windows.
class TestPrinter : public QObject {
    Q_OBJECT

private:
    // Checks that `pdf` holds the quadrant image once, lossless and unsmoothed, at its 96-dpi
    // size in the page's top-left corner.
    void verifyPrintout(const QString& pdf);
    // Answers the print dialog that TPrinterSetupDialog opens, once.
    QTimer* answerDialog(const QString& choice, bool accept);
    QString homeFolder() const { return m_temp.filePath(QStringLiteral("home")); }

    // One folder serves all cases, so files made by one, such as scheduler.sock, are still there
    // for the next. It goes when the test object does.
    QTemporaryDir m_temp;

private slots:
    void initTestCase();
    void printsImageAsIs_data();
    void printsImageAsIs();
    void refusesWhatCannotPrint_data();
    void refusesWhatCannotPrint();
    void printSystemHangingMidJob();
    void setupDialogChoosesPrinter_data();
    void setupDialogChoosesPrinter();
    void setupDialogWithoutPrintSystem_data();
    void setupDialogWithoutPrintSystem();
    void panelPrintsOnThePrinterChosenInSetup();
    void printsToSchedulerNamedInClientConf();
    void jobsAreNamedAfterTheApplication();
};

void TestPrinter::initTestCase() {
    QVERIFY(m_temp.isValid());
    // The print system's library reads HOME once per thread, so the suite has a home of its own
    // from the start, where one case writes the user's client settings.
    QVERIFY(QDir().mkpath(homeFolder() + QStringLiteral("/.cups")));
    qputenv("HOME", homeFolder().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_temp.filePath(QStringLiteral("config")).toLocal8Bit());
}

// Looks at the PDF twice: pdfimages tells how the image is stored, and a render of the first page
// tells where it lies. A check that fails here leaves only this helper, so the caller still goes
// on to delete the queue's file.
void TestPrinter::verifyPrintout(const QString& pdf) {
    QByteArray listing;
    QVERIFY(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &listing));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    QList<QStringList> images;
    // The first two lines are the heading and a rule of dashes. "object ID" fills two columns, so
    // x-ppi is column 12 and y-ppi column 13.
    for (const QByteArray& line : listing.split('\n').mid(2)) {
        const QStringList columns = QString::fromLatin1(line).simplified().split(u' ');
        if (columns.size() >= 14)
            images << columns;
    }
    QCOMPARE(images.size(), 1);
    const QStringList& image = images.constFirst();
    QCOMPARE(image[3], QStringLiteral("594"));
    QCOMPARE(image[4], QStringLiteral("358"));
    // These two are the encodings that may lose detail; any other is accepted.
    QVERIFY2(image[8] != u"jpeg" && image[8] != u"jpx", qPrintable(image[8]));
    QCOMPARE(image[9], QStringLiteral("no"));
    QCOMPARE(image[12], QStringLiteral("96"));
    QCOMPARE(image[13], QStringLiteral("96"));

    const QString prefix = m_temp.filePath(QStringLiteral("render"));
    // At 96 dpi one pixel of the render is one pixel of the image, so the sample points below can
    // be given in the image's own coordinates. With -singlefile the output is the prefix plus
    // .png, with no page number added.
    QVERIFY(runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                     QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix}));
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // The page must reach past the image, or the samples at x 598 and y 362 would fall outside the
    // render.
    QVERIFY(page.width() > 600 && page.height() > 400);
    struct Sample {
        QPoint at;
        QColor colour;
    };
    // Corners a few pixels inside the image, and just outside its right and bottom edges.
    const Sample samples[] = {
        {{3, 3}, QColor(255, 0, 0)},         {{590, 3}, QColor(255, 255, 0)},
        {{3, 354}, QColor(128, 128, 0)},     {{590, 354}, QColor(0, 0, 255)},
        {{294, 176}, QColor(255, 0, 0)},     {{300, 182}, QColor(0, 0, 255)},
        {{598, 100}, QColor(255, 255, 255)}, {{100, 362}, QColor(255, 255, 255)},
    };
    // The points 294,176 and 300,182 lie 3 pixels either side of the middle at 297,179, so an
    // image shifted or scaled by more than that shows a wrong colour. The point 598,100 is just
    // past the width of 594 and must be white paper.
    for (const Sample& sample : samples)
        QVERIFY2(near(page.pixel(sample.at), sample.colour),
                 qPrintable(QStringLiteral("at %1,%2: %3")
                                .arg(sample.at.x())
                                .arg(sample.at.y())
                                .arg(QColor(page.pixel(sample.at)).name())));
}

void TestPrinter::printsImageAsIs_data() {
    QTest::addColumn<bool>("toQueue");
    QTest::newRow("to the user's default queue, a cups-pdf one") << true;
    QTest::newRow("to a PDF file chosen in the dialog") << false;
}

void TestPrinter::printsImageAsIs() {
    QFETCH(bool, toQueue);
    TPrinter printer;
    PrintOutcome outcome;
    QString pdf;
    if (toQueue) {
        // Asked for only in this branch, so the row that prints to a file runs without any queue.
        REQUIRE_CUPS();
        // Nothing chosen: the job goes to the user's default queue. Other runs on this machine
        // may change the system's default, so the suite's own home names it.
        QFile options(homeFolder() + QStringLiteral("/.cups/lpoptions"));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("Default " + cupsQueue().toLocal8Bit() + '\n');
        options.close();
        // The file goes however the test ends; left behind, it would name a default queue for the
        // cases that follow.
        const auto removeOptions = qScopeGuard([&options] { options.remove(); });
        // Must be read before the print starts, or a quick queue's PDF would count as an old one.
        const QSet<QString> before = pdfsIn(cupsOut());
        outcome.start(printer, quadrants());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.known(), 30000);
        QCOMPARE(outcome.failure(), QString());
        // The printer reports success once the job is handed over; the queue writes the PDF in its
        // own time, hence this second and longer wait.
        QTRY_VERIFY_WITH_TIMEOUT(!newPdfs(before).isEmpty(), 60000);
        const QStringList printed = newPdfs(before);
        QCOMPARE(printed.size(), 1);
        pdf = printed.constFirst();
    } else {
        pdf = m_temp.filePath(QStringLiteral("chosen.pdf"));
        printer.SetChoice(fileChoice(pdf));
        outcome.start(printer, quadrants());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.known(), 30000);
        QCOMPARE(outcome.failure(), QString());
    }
    verifyPrintout(pdf);
    // The chosen file lies in the temporary folder and goes with it, but the queue's folder is not
    // the suite's own, so its PDF is removed here.
    if (toQueue)
        QFile::remove(pdf);
}

enum class Setup {
    MissingQueue,
    SchedulerNotRunning,
    SchedulerStopped,
    QueueRejectingJobs,
    QueueStopped,
    UnwritableFile,
};
Q_DECLARE_METATYPE(Setup)

void TestPrinter::refusesWhatCannotPrint_data() {
    // Each row pairs a way for the print to fail with a part of the text the user should see,
    // enough to tell the causes from one another.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("queue removed after it was chosen")
        << Setup::MissingQueue << "\"KELVOR-removed\" does not exist";
    QTest::newRow("no print system, so no printer")
        << Setup::SchedulerNotRunning << "print system is not running";
    QTest::newRow("print system stopped") << Setup::SchedulerStopped << "does not respond";
    QTest::newRow("queue rejects jobs") << Setup::QueueRejectingJobs << "not accepting jobs";
    QTest::newRow("queue stopped") << Setup::QueueStopped << "is stopped";
    QTest::newRow("file in a missing folder") << Setup::UnwritableFile << "could not be started";
}

void TestPrinter::refusesWhatCannotPrint() {
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    const QString socketPath = m_temp.filePath(QStringLiteral("scheduler.sock"));
    // An earlier row may have left its socket file. The stopped scheduler could not bind to it,
    // and the row without a scheduler needs the path to lead nowhere.
    QFile::remove(socketPath);
    // These stand outside the switch so that what a case sets up lasts until the outcome has been
    // checked. The printer is declared last and so goes first, while the overrides still hold.
    std::optional<SchedulerOverride> scheduler;
    std::optional<StoppedScheduler> stopped;
    std::optional<QueueRestorer> restorer;
    TPrinter printer;

    switch (setup) {
        case Setup::MissingQueue:
            REQUIRE_CUPS();
            {
                // A queue of the test's own, chosen and then deleted behind the program's back.
                const QString removed = QStringLiteral("KELVOR-removed");
                // The -E after -p enables the new queue and lets it accept jobs, so that its
                // removal is the only thing wrong with it.
                QVERIFY(runTool(
                    QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), removed, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("cups-pdf:/") + removed, QStringLiteral("-m"),
                     QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")}));
                printer.SetChoice(queueChoice(removed));
                QVERIFY(runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), removed}));
                break;
            }
        case Setup::SchedulerNotRunning:
            // Nothing listens at this path, so connecting fails at once instead of waiting.
            scheduler.emplace(socketPath);
            break;
        case Setup::SchedulerStopped:
            stopped.emplace(socketPath);
            QVERIFY(stopped->listening());
            scheduler.emplace(socketPath);
            break;
        case Setup::QueueRejectingJobs:
        case Setup::QueueStopped:
            REQUIRE_CUPS();
            printer.SetChoice(queueChoice(cupsQueue()));
            // Has to come before the tool below, so that the shared queue is turned back on even
            // if that tool reports a failure.
            restorer.emplace(cupsQueue());
            // cupsdisable stops the queue from printing while it may still take jobs; cupsreject
            // makes it turn jobs away. The two must give different messages.
            QVERIFY(runTool(setup == Setup::QueueStopped ? QStringLiteral("cupsdisable")
                                                         : QStringLiteral("cupsreject"),
                            {cupsQueue()}));
            break;
        case Setup::UnwritableFile:
            printer.SetChoice(
                fileChoice(m_temp.filePath(QStringLiteral("missing/folder/out.pdf"))));
            // Qt warns when painting cannot begin on such a file. The warning is expected, and the
            // test fails if it does not come.
            QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
            break;
    }

    // An empty name would make QDir list the current folder, so without an output folder the set
    // stays empty.
    const QSet<QString> before = cupsOut().isEmpty() ? QSet<QString>() : pdfsIn(cupsOut());
    PrintOutcome outcome;
    outcome.start(printer, quadrants());
    // A stopped print system holds each of its calls for about a minute; the printer must not.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.known(), kErrorBoxBoundMs);
    QVERIFY2(outcome.failure().contains(message), qPrintable(outcome.failure()));
    // Compares every PDF name, finished or not, so even a partly written file from a refused print
    // would be noticed.
    if (!cupsOut().isEmpty())
        QCOMPARE(pdfsIn(cupsOut()), before);
}

// A print gets past its queue check and then hangs on the next question. The test checks three
// things in turn: the window paints meanwhile, the failure comes within the bound, and a later
// print succeeds.
void TestPrinter::printSystemHangingMidJob() {
    REQUIRE_SCHEDULER();
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateScheduler scheduler(folder.filePath(QStringLiteral("cups")));
    QString error;
    const QString queue = QStringLiteral("KELVOR-hanging");
    QVERIFY2(scheduler.start({queue}, &error), qPrintable(error));
    // The queue check passes; every question after it goes unanswered.
    StallingProxy proxy(folder.filePath(QStringLiteral("proxy.sock")), scheduler.socket());
    QVERIFY(proxy.listening());
    const SchedulerOverride redirect(proxy.path());

    PaintCounter window;
    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TPrinter printer;
    printer.SetChoice(queueChoice(queue));
    // Set before the print starts: the one question let through is the queue check, so the print
    // gets as far as its job and stalls there.
    proxy.passOn(1);
    PrintOutcome hung;
    hung.start(printer, quadrants());
    // Ends when the proxy holds a question or the print gives up early; the check after it tells
    // which of the two happened.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.stalled() > 0 || hung.known(), kErrorBoxBoundMs);
    QVERIFY2(!hung.known(), qPrintable(hung.failure()));
    // The job is held inside the print system; the windows still paint.
    const int paints = window.paints;
    window.update();
    QTRY_VERIFY(window.paints > paints);
    // Still no outcome, so the painting just seen took place while the job hung and not after it
    // had been given up.
    QVERIFY(!hung.known());

    QTRY_VERIFY_WITH_TIMEOUT(hung.known(), kErrorBoxBoundMs);
    // Counted from the start of the print, so the time used by the waits above is included.
    QVERIFY2(hung.elapsed() < kErrorBoxBoundMs, qPrintable(QString::number(hung.elapsed())));
    QVERIFY2(hung.failure().contains(QLatin1String("does not respond")),
             qPrintable(hung.failure()));

    // Once the print system answers again the next print goes through, although the first job
    // is still held in its call.
    proxy.passOn(1000);
    PrintOutcome next;
    next.start(printer, quadrants());
    QTRY_VERIFY_WITH_TIMEOUT(next.known(), kErrorBoxBoundMs);
    QCOMPARE(next.failure(), QString());
    // Just the second print may have become a job by now; the one that was given up must not have
    // arrived as well.
    QTRY_COMPARE_WITH_TIMEOUT(scheduler.jobs().size(), 1, 30000);
}

// Call this before opening the dialog: Execute blocks in the dialog's own event loop, and the
// timer fires inside it. An empty choice leaves the printer list alone. The timer is returned so
// that a caller whose dialog may not open can delete it.
QTimer* TestPrinter::answerDialog(const QString& choice, bool accept) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [poll, choice, accept] {
        // Until the print dialog is the active modal widget the timer just tries again, every 20
        // ms.
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The timer is in the middle of its own signal, so it must not be deleted directly.
        // Stopping it keeps it from answering a second dialog.
        poll->deleteLater();
        poll->stop();
        // A set-up dialog confirms a choice; it does not offer to print.
        const auto* buttons = dialog->findChild<QDialogButtonBox*>();
        const QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        // The text is copied now but compared only after the dialog has closed; a comparison
        // failing here would return and leave the dialog waiting for an answer.
        const QString okText = ok ? ok->text() : QString();
        if (!choice.isEmpty()) {
            // Qt's own print dialog gives its list of printers this object name.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            QVERIFY(printers);
            const int index = printers->findText(choice);
            QVERIFY2(index >= 0, qPrintable(choice));
            printers->setCurrentIndex(index);
        }
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        QCOMPARE(okText, QStringLiteral("OK"));
    });
    poll->start(20);
    return poll;
}

void TestPrinter::setupDialogChoosesPrinter_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK switches the printer") << true;
    QTest::newRow("Cancel keeps the printer") << false;
}

// Begins with a file chosen, so both answers can be seen: Cancel must keep that file, and OK must
// replace it with the queue. After OK a real print shows that the new choice is used and not just
// stored.
void TestPrinter::setupDialogChoosesPrinter() {
    QFETCH(bool, accept);
    REQUIRE_CUPS();
    const QString file = m_temp.filePath(QStringLiteral("before-setup.pdf"));
    Printer().SetChoice(fileChoice(file));

    answerDialog(cupsQueue(), accept);
    TPrinterSetupDialog dialog;
    QCOMPARE(dialog.Execute(), accept);

    const TPrinterChoice& choice = Printer().Choice();
    if (!accept) {
        QCOMPARE(choice.outputFileName, file);
        return;
    }
    // Had the file name stayed, the next print would still have gone to the file in spite of the
    // printer chosen.
    QVERIFY(choice.outputFileName.isEmpty());
    QCOMPARE(choice.printerName, cupsQueue());
    const QSet<QString> before = pdfsIn(cupsOut());
    PrintOutcome outcome;
    outcome.start(Printer(), quadrants());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.known(), 30000);
    QCOMPARE(outcome.failure(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!newPdfs(before).isEmpty(), 60000);
    const QStringList printed = newPdfs(before);
    QCOMPARE(printed.size(), 1);
    // Leaves the queue's folder as it was before the test.
    QFile::remove(printed.constFirst());
}

void TestPrinter::setupDialogWithoutPrintSystem_data() {
    QTest::addColumn<bool>("stopped");
    QTest::newRow("not running: the dialog still opens") << false;
    QTest::newRow("stopped: an error instead of a frozen dialog") << true;
}

// With nothing at the socket, connecting fails quickly and the dialog can open, to be cancelled by
// the timer. With a silent scheduler Execute must throw instead, since filling the list of
// printers would wait on it.
void TestPrinter::setupDialogWithoutPrintSystem() {
    QFETCH(bool, stopped);
    const QString socketPath = m_temp.filePath(QStringLiteral("scheduler.sock"));
    QFile::remove(socketPath);
    std::optional<StoppedScheduler> scheduler;
    if (stopped) {
        scheduler.emplace(socketPath);
        QVERIFY(scheduler->listening());
    }
    SchedulerOverride redirect(socketPath);

    TPrinterSetupDialog dialog;
    // An answered dialog's timer deletes itself, and the QPointer then turns null, which makes the
    // delete below harmless. In the stopped row no dialog opens, so the timer would go on polling
    // and could answer a later case's dialog.
    const QPointer<QTimer> answer = answerDialog(QString(), false);
    if (stopped)
        QVERIFY_THROWS_EXCEPTION(EPrinter, dialog.Execute());
    else
        QVERIFY(!dialog.Execute());
    delete answer;
}

// Goes the whole way a user does, from the panel's print button through the menu's set-up dialog
// and back to the button. Two queues on a private scheduler show by their job counts where each
// print went.
void TestPrinter::panelPrintsOnThePrinterChosenInSetup() {
    REQUIRE_SCHEDULER();
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateScheduler scheduler(folder.filePath(QStringLiteral("cups")));
    QString error;
    const QString first = QStringLiteral("KELVOR-first");
    const QString second = QStringLiteral("KELVOR-second");
    QVERIFY2(scheduler.start({first, second}, &error), qPrintable(error));
    const SchedulerOverride redirect(scheduler.socket());
    // The choice is shared by the whole program, and an earlier case may have left a queue or file
    // in it; the first print here must find nothing chosen.
    Printer().SetChoice(TPrinterChoice());

    ConsoleFixture console;
    console.showLauncher();
    FormPanel1->Show();
    // Shows the buttons before each click, so that the second print does not depend on how the
    // first one left the panel.
    const auto printPanel = [&] {
        FormPanel1->ShowButtons(true);
        QTest::mouseClick(FormPanel1->BitBtn_Print->Widget(), Qt::LeftButton);
    };

    // Nothing chosen yet: the system's default queue.
    printPanel();
    QTRY_COMPARE_WITH_TIMEOUT(scheduler.finishedJobs(first), 1, 30000);
    QCOMPARE(scheduler.finishedJobs(second), 0);

    answerDialog(second, true);
    // The trigger returns only after the timer set up just above has answered the dialog, so the
    // new choice can be read on the next line.
    MainForm->MenuItem_File_PrintSetup->Action()->trigger();
    QCOMPARE(Printer().Choice().printerName, second);
    printPanel();
    QTRY_COMPARE_WITH_TIMEOUT(scheduler.finishedJobs(second), 1, 30000);
    // Still one job on the first queue, so the second print went to the chosen printer alone.
    QCOMPARE(scheduler.finishedJobs(first), 1);
    QCOMPARE(console.errors(), QStringList());
    Printer().SetChoice(TPrinterChoice());
}

void TestPrinter::printsToSchedulerNamedInClientConf() {
    REQUIRE_SCHEDULER();
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateScheduler scheduler(folder.filePath(QStringLiteral("cups")));
    QString error;
    const QString queue = QStringLiteral("KELVOR-private");
    QVERIFY2(scheduler.start({queue}, &error), qPrintable(error));

    // The scheduler is named nowhere but in the user's client settings.
    QFile conf(homeFolder() + QStringLiteral("/.cups/client.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The file is written before the print starts, since the print system's library reads it when
    // it looks for its server.
    conf.write("ServerName " + scheduler.socket().toLocal8Bit() + '\n');
    conf.close();
    // Removed at the end whatever happens; otherwise later cases would be sent to a scheduler that
    // is gone.
    const auto removeConf = qScopeGuard([&conf] { conf.remove(); });
    // CUPS_SERVER takes precedence over client.conf, so a value inherited from the shell would
    // hide the setting under test.
    const EnvironmentOverride noServer("CUPS_SERVER", std::nullopt);

    const QSet<QString> before = cupsOut().isEmpty() ? QSet<QString>() : pdfsIn(cupsOut());
    TPrinter printer;
    printer.SetChoice(queueChoice(queue));
    PrintOutcome outcome;
    outcome.start(printer, quadrants());
    QTRY_VERIFY_WITH_TIMEOUT(outcome.known(), 30000);
    QCOMPARE(outcome.failure(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(scheduler.jobs().size(), 1, 30000);
    QVERIFY(scheduler.jobs().constFirst().startsWith("%PDF"));
    // A print that ignored the client settings could have ended up in the machine's own queue; its
    // folder must be unchanged.
    if (!cupsOut().isEmpty())
        QCOMPARE(pdfsIn(cupsOut()), before);
}

void TestPrinter::jobsAreNamedAfterTheApplication() {
    // The platform layer does not know the program's name: it takes the title the program gives
    // the application, or the application's own name before there is one.
    QCOMPARE(TPrinter::documentName(), QCoreApplication::applicationName());
    // Made only after the first check, which needs the state before any title has been given.
    TApplication application;
    application.SetTitle(QStringLiteral("A Title Of The Program's Own"));
    QCOMPARE(TPrinter::documentName(), QStringLiteral("A Title Of The Program's Own"));
}

// The dialogs, the panel and the painted window are widgets, so a full QApplication is needed
// here.
QTEST_MAIN(TestPrinter)
#include "tst_printer.moc"
