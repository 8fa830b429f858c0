// The start-up's display probe: which settings it leaves to Qt, and the one-line reason it
// gives when no window can be shown.
#include "platform/DisplayProbe.h"
#include "platform/FileDescriptor.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>

namespace {

// An X display number nobody serves, for this run.
int freeDisplayNumber() {
    // Gives 6000 to 8999, far above the numbers real displays commonly use. Process 12345 gives
    // 12345 % 3000 = 345, so 6345. The number is the same throughout a run, so separate calls
    // agree on it.
    return 6000 + static_cast<int>(::getpid() % 3000);
}

// Listens where a local X server of the given display number would, in the abstract
// namespace, so no file is left behind.
FileDescriptor listenAsDisplay(int number) {
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // Zeroed, so the first byte of sun_path is 0, which on Linux marks a name in the abstract
    // namespace.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Written from the second byte on, to keep that leading zero. The path is 20 characters with a
    // four-digit number and fits easily.
    std::memcpy(address.sun_path + 1, path.c_str(), path.size());
    // An abstract name is exactly as long as the length says, and trailing zeros would count as
    // part of it. So the length covers the family, the leading zero and the path, not the whole
    // structure.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    // Listening is enough: the kernel completes a local connection before anyone accepts it, so no
    // server loop is needed. On failure an empty descriptor goes back to the caller.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd.get(), 1) != 0)
        return {};
    return fd;
}

enum class Server { None, Listening };

}  // namespace

// Each row sets the two environment variables, listens as a display if asked to, and compares the
// probe's answer with the expected text, which is empty when the probe has nothing to object to.
class TestDisplayProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void problem_data();
    void problem();

private:
    QByteArray m_platform;
    QByteArray m_display;
};

// Keeps the settings the run started with. A variable that is not set gives a null array, one set
// to nothing an empty array, and cleanup needs that difference.
void TestDisplayProbe::initTestCase() {
    m_platform = qgetenv("QT_QPA_PLATFORM");
    m_display = qgetenv("DISPLAY");
}

// Runs after every row, also a failed one, so no row's settings reach the next.
void TestDisplayProbe::cleanup() {
    for (const auto& [name, value] :
         {std::pair{"QT_QPA_PLATFORM", m_platform}, std::pair{"DISPLAY", m_display}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

void TestDisplayProbe::problem_data() {
    QTest::addColumn<QByteArray>("platform");  // null: not set
    QTest::addColumn<QByteArray>("display");   // null: not set; "N" stands for the number
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("expected");
    // Qt's -display option, empty when not given; "M" stands for another number nobody serves.
    QTest::addColumn<QByteArray>("chosen");

    const QString noDisplay =
        QStringLiteral("no display to show the console on (DISPLAY is not set)");
    QTest::newRow("another platform is left to Qt")
        << QByteArray("offscreen") << QByteArray() << Server::None << QString() << QByteArray();
    QTest::newRow("xcb without DISPLAY")
        << QByteArray("xcb") << QByteArray() << Server::None << noDisplay << QByteArray();
    // QByteArray("") is empty but not null, so DISPLAY is set here, to nothing. The expected
    // reason is the same as for a missing one.
    QTest::newRow("no platform chosen, empty DISPLAY")
        << QByteArray() << QByteArray("") << Server::None << noDisplay << QByteArray();
    QTest::newRow("empty platform counts as none chosen")
        << QByteArray("") << QByteArray() << Server::None << noDisplay << QByteArray();
    QTest::newRow("a remote display is left to Qt")
        << QByteArray() << QByteArray("somehost:0") << Server::None << QString() << QByteArray();
    QTest::newRow("a local display nobody serves")
        << QByteArray("xcb") << QByteArray(":N") << Server::None
        << QStringLiteral("cannot open the display :N") << QByteArray();
    QTest::newRow("a served local display")
        << QByteArray() << QByteArray(":N") << Server::Listening << QString() << QByteArray();
    QTest::newRow("a served local display with a screen number")
        << QByteArray("xcb") << QByteArray(":N.0") << Server::Listening << QString()
        << QByteArray();
    // DISPLAY alone would work here, so the complaint shows that the option takes precedence, and
    // the text says which setting was at fault.
    QTest::newRow("-display of a local display nobody serves, DISPLAY served")
        << QByteArray() << QByteArray(":N") << Server::Listening
        << QStringLiteral("cannot open the display :M (-display)") << QByteArray(":M");
    QTest::newRow("-display of a served local display, no DISPLAY")
        << QByteArray() << QByteArray() << Server::Listening << QString() << QByteArray(":N");
    QTest::newRow("-display of a remote display is left to Qt")
        << QByteArray("xcb") << QByteArray() << Server::None << QString()
        << QByteArray("somehost:0");
}

void TestDisplayProbe::problem() {
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(Server, server);
    QFETCH(QString, expected);
    QFETCH(QByteArray, chosen);
    const QByteArray number = QByteArray::number(freeDisplayNumber());
    // With number 6345, ":N.0" becomes ":6345.0", and M stands for 6346.
    display.replace('N', number);
    const QByteArray other = QByteArray::number(freeDisplayNumber() + 1);
    chosen.replace('N', number).replace('M', other);
    // Replaces every capital M and N in the text, so an expected message must hold no others.
    // Lower-case letters are left alone.
    expected.replace(QLatin1Char('M'), QString::fromLatin1(other));
    expected.replace(QLatin1Char('N'), QString::fromLatin1(number));
    // Lives to the end of the function, so the display is still served when the probe runs.
    // Closing it then frees the name for the next row.
    FileDescriptor listener;
    if (server == Server::Listening) {
        listener = listenAsDisplay(freeDisplayNumber());
        QVERIFY2(listener, "could not listen as a display");
    }
    // Null removes the variable, while an empty value sets it to nothing.
    platform.isNull() ? qunsetenv("QT_QPA_PLATFORM") : qputenv("QT_QPA_PLATFORM", platform);
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);

    QCOMPARE(QString::fromStdString(DisplayProblem(chosen.toStdString())), expected);
}

// Runs without a GUI application, so the platform and display settings changed here decide nothing
// about the test program's own start.
QTEST_GUILESS_MAIN(TestDisplayProbe)
#include "tst_displayprobe.moc"
