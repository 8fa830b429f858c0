// The remembered places file: what it keeps, what it makes of damaged or hand-edited text, and
// that a failed write leaves the old file whole and anything but a file untouched.
#include "shell/Places.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "tests/support/Occupant.h"

// QTest columns carry their values as QVariant, so PanelPlace has to be a known metatype before
// addColumn and QFETCH use it. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(PanelPlace)

namespace {

PanelPlace shownAt(const QString& screen, QPoint offset) {
    return {true, ScreenPlace{screen, offset}};
}

// The index counts from zero while the file's sections count from one, so places[3] is written as
// [Panel4]. The set mixes a hidden panel that still has a place, a negative offset and a screen
// name with spaces; indexes 2 and 4 stay at their defaults.
PanelPlaces samplePlaces() {
    PanelPlaces places;
    places[0] = shownAt("DUMMY0", {10, 20});
    places[1] = {false, ScreenPlace{"DUMMY0", {0, 0}}};
    places[3] = shownAt("HDMI-1", {-40, 700});
    places[5] = shownAt("Built-in Retina Display", {1200, 5});
    return places;
}

// A file that cannot be opened reads as empty. The caller compares with "kept", so a file that was
// lost fails the check as surely as a changed one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestPlaces : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void damagedPanel1_data();
    void damagedPanel1();
    void otherPanelsSurviveADamagedOne();
    void fileBesideTheSettingsFolder();
    void noFileIsNothingToApply();
    void writeMakesTheFolder();
    void failedWriteHarmsNothing_data();
    void failedWriteHarmsNothing();
    void onlyAFileIsReplaced_data();
    void onlyAFileIsReplaced();
    void linkedFileIsWrittenThrough();
};

void TestPlaces::roundTrip() {
    const QByteArray text = FormatPlaces(samplePlaces());
    QVERIFY(text.contains("[Panel4]\nShown=true\nScreen=HDMI-1\nLeft=-40\nTop=700\n"));
    // Index 2 has no place, so its section holds Shown alone and goes straight to the blank line
    // that ends it.
    QVERIFY(text.contains("[Panel3]\nShown=false\n\n"));
    QVERIFY(ParsePlaces(text) == samplePlaces());
}

// Each row gives a whole file's text and what panel 1 should come out as. A bad part costs only
// what depends on it: a broken offset drops the place but leaves Shown, and a broken Shown leaves
// the place.
void TestPlaces::damagedPanel1_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<PanelPlace>("expected");
    QTest::newRow("as written") << QByteArray("[Panel1]\nShown=true\nScreen=A\nLeft=5\nTop=6\n")
                                << shownAt("A", {5, 6});
    // Space around keys and values goes, but the one inside "A B" belongs to the screen's name. A
    // leading plus sign is read as part of the number, so +5 gives 5.
    QTest::newRow("spaces, CR LF and comments")
        << QByteArray("# x\r\n[Panel1]\r\n Shown = true \r\nScreen= A B \r\nLeft=+5\r\nTop=-6\r\n")
        << shownAt("A B", {5, -6});
    QTest::newRow("no screen: no place")
        << QByteArray("[Panel1]\nShown=true\nLeft=5\nTop=6\n") << PanelPlace{true, std::nullopt};
    QTest::newRow("empty screen: no place")
        << QByteArray("[Panel1]\nShown=true\nScreen=\nLeft=5\nTop=6\n")
        << PanelPlace{true, std::nullopt};
    QTest::newRow("offset not a number")
        << QByteArray("[Panel1]\nShown=true\nScreen=A\nLeft=five\nTop=6\n")
        << PanelPlace{true, std::nullopt};
    QTest::newRow("offset with a fraction")
        << QByteArray("[Panel1]\nShown=true\nScreen=A\nLeft=5.5\nTop=6\n")
        << PanelPlace{true, std::nullopt};
    // This number does not fit in 64 bits, so it has to be refused as a number and not wrapped
    // into some smaller offset.
    QTest::newRow("huge offset")
        << QByteArray(
               "[Panel1]\nShown=true\nScreen=A\nLeft=99999999999999999999\n"
               "Top=6\n")
        << PanelPlace{true, std::nullopt};
    // 2000000 fits an int easily, so only a range check can refuse it. Left is fine here, yet the
    // place goes as a whole.
    QTest::newRow("offset past any screen")
        << QByteArray("[Panel1]\nShown=true\nScreen=A\nLeft=5\nTop=2000000\n")
        << PanelPlace{true, std::nullopt};
    QTest::newRow("Shown not a truth value: not shown")
        << QByteArray("[Panel1]\nShown=yes please\nScreen=A\nLeft=5\nTop=6\n")
        << PanelPlace{false, ScreenPlace{"A", {5, 6}}};
    QTest::newRow("keys outside any section are ignored")
        << QByteArray("Shown=true\nScreen=A\nLeft=5\nTop=6\n") << PanelPlace{};
    QTest::newRow("a section given twice: the first")
        << QByteArray(
               "[Panel1]\nShown=true\nScreen=A\nLeft=5\nTop=6\n"
               "[Panel1]\nShown=false\nScreen=B\nLeft=7\nTop=8\n")
        << shownAt("A", {5, 6});
    // The length is passed because the text starts with a zero byte; taken as a C string it would
    // be empty and the row would test nothing.
    QTest::newRow("binary junk") << QByteArray("\x00\xff[Panel1\n=\n\x01=\x02", 14) << PanelPlace{};
}

void TestPlaces::damagedPanel1() {
    QFETCH(QByteArray, text);
    QFETCH(PanelPlace, expected);
    const PanelPlace actual = ParsePlaces(text)[0];
    QCOMPARE(actual.shown, expected.shown);
    // This comes before the values are read: a failed QCOMPARE leaves the function, so
    // actual.place is not dereferenced when it is empty.
    QCOMPARE(actual.place.has_value(), expected.place.has_value());
    if (expected.place) {
        QCOMPARE(actual.place->screen, expected.place->screen);
        QCOMPARE(actual.place->offset, expected.place->offset);
    }
}

// Three sections in a row: one with a bad offset, one for a panel number beyond the six checked
// here, and a good one last. Reading must carry on past the first two for index 2 to get its place
// at 30,40.
void TestPlaces::otherPanelsSurviveADamagedOne() {
    const PanelPlaces places = ParsePlaces(
        "[Panel2]\nShown=true\nScreen=A\nLeft=x\nTop=1\n"
        "[Panel7]\nShown=true\nScreen=A\nLeft=1\nTop=1\n"
        "[Panel3]\nShown=true\nScreen=B\nLeft=30\nTop=40\n");
    QVERIFY(places[1] == (PanelPlace{true, std::nullopt}));
    QVERIFY(places[2] == shownAt("B", {30, 40}));
    for (int panel : {0, 3, 4, 5})
        QVERIFY(places[panel] == PanelPlace{});
}

void TestPlaces::fileBesideTheSettingsFolder() {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    const QString path = PlacesFilePath();
    // The variable is put back before the comparison, since a failing QCOMPARE would return and
    // leave the made-up folder set for the cases that follow.
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(path, QStringLiteral("/somewhere/config/kelvor-console/places.conf"));
}

void TestPlaces::noFileIsNothingToApply() {
    QTemporaryDir folder;
    QVERIFY(!ReadPlacesFile(folder.filePath("places.conf")));
    // A folder where the file should be is no file either.
    QVERIFY(!ReadPlacesFile(folder.path()));
}

void TestPlaces::writeMakesTheFolder() {
    QTemporaryDir folder;
    // Neither config nor kelvor-console exists yet, so the write has two levels of folders to
    // make.
    const QString path = folder.filePath("config/kelvor-console/places.conf");
    QString problem;
    QVERIFY(WritePlacesFile(path, samplePlaces(), &problem));
    QVERIFY(ReadPlacesFile(path) == samplePlaces());
    // A second write replaces the first whole.
    QVERIFY(WritePlacesFile(path, PanelPlaces{}, &problem));
    // Had the second write been merged into the first, the places of indexes 0, 1, 3 and 5 would
    // still be there.
    QVERIFY(ReadPlacesFile(path) == PanelPlaces{});
}

// Root may write anywhere, so the failures are made with folders and files in the way.
void TestPlaces::failedWriteHarmsNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("a folder where the file goes") << "blocked/places.conf";
    // Here keep.txt, an ordinary file, stands where a folder is needed, so the folder for the
    // target cannot be made.
    QTest::newRow("a file where the folder goes") << "blocked/places.conf/keep.txt/places.conf";
}

void TestPlaces::failedWriteHarmsNothing() {
    QFETCH(QString, target);
    QTemporaryDir folder;
    // The target's own name is taken by a folder, and keep.txt inside keeps it from being empty,
    // so it can be neither renamed over nor simply removed.
    QVERIFY(QDir(folder.path()).mkpath("blocked/places.conf"));
    const QString kept = folder.filePath("blocked/places.conf/keep.txt");
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();

    QString problem;
    QVERIFY(!WritePlacesFile(folder.filePath(target), samplePlaces(), &problem));
    QVERIFY2(problem.contains(folder.path()), qPrintable(problem));
    QCOMPARE(readAll(kept), QByteArray("kept"));
    // The listing must be keep.txt alone, which also shows that no half-written file was left
    // beside it.
    QCOMPARE(QDir(folder.filePath("blocked/places.conf"))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"keep.txt"});
}

void TestPlaces::onlyAFileIsReplaced_data() {
    AddOccupantRows();
}

// Replacing the file renames a new one over whatever the path leads to: over a device that
// would put a text file where the system keeps its device.
void TestPlaces::onlyAFileIsReplaced() {
    QFETCH(Occupant, occupant);
    QTemporaryDir folder;
    const QString path = folder.filePath("places.conf");
    QString why;
    // An occupant that cannot be set up on this machine skips its row instead of failing it.
    if (!PlaceOccupant(occupant, path, &why))
        QSKIP(qPrintable(why));
    // QDir::System is needed to list devices, pipes and sockets, which AllEntries alone leaves
    // out. The same flags are used after the write, so a leftover temporary file would show as a
    // difference.
    const QStringList before =
        QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    const QString zero = folder.filePath("zero");
    const QString occupantBefore = DescribeEntry(path), zeroBefore = DescribeEntry(zero);

    QString problem;
    QVERIFY(!WritePlacesFile(path, samplePlaces(), &problem));
    QVERIFY2(problem.contains(path), qPrintable(problem));
    QCOMPARE(DescribeEntry(path), occupantBefore);
    QCOMPARE(DescribeEntry(zero), zeroBefore);
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             before);
    QVERIFY(!QFileInfo::exists(folder.filePath("nowhere")));
}

// Settings kept in a repository and linked into place stay where they are kept.
void TestPlaces::linkedFileIsWrittenThrough() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("repository"));
    const QString kept = folder.filePath("repository/places.conf");
    QString problem;
    // The kept file starts out with default places, so finding the sample ones in it at the end
    // proves that the second write reached it through the link.
    QVERIFY(WritePlacesFile(kept, PanelPlaces{}, &problem));
    const QString path = folder.filePath("places.conf");
    QVERIFY(QFile::link(kept, path));

    QVERIFY2(WritePlacesFile(path, samplePlaces(), &problem), qPrintable(problem));
    // A rename over the link itself would have turned path into an ordinary file, and its link
    // target would then be empty.
    QCOMPARE(QFile::symLinkTarget(path), kept);
    QVERIFY(ReadPlacesFile(kept) == samplePlaces());
}

// Nothing here needs a window, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(TestPlaces)
#include "tst_places.moc"
