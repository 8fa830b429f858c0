// Where panels go: the grid fitted to a screen, the least move that keeps a panel on screen,
// remembered places among the screens present, and the screens Qt lists, two of them of
// different size and scale from the offscreen platform's screen file.
#include "shell/Arrangement.h"
#include "shell/ScreenChoice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <set>

using Places = std::vector<QPoint>;
Q_DECLARE_METATYPE(Places)
Q_DECLARE_METATYPE(ScreenPlace)
Q_DECLARE_METATYPE(std::vector<bool>)

namespace {

const QSize panel(594, 358);

// A wide screen on the left (primary) and a smaller one on its right with a task bar along its
// bottom.
const std::vector<ScreenArea> twoScreens = {
    {"LEFT", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
    {"RIGHT", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 994)},
};

bool inside(const QRect& area, QPoint topLeft) {
    return area.contains(QRect(topLeft, panel));
}

}  // namespace

class TestArrangement : public QObject {
    Q_OBJECT

private slots:
    void grid_data();
    void grid();
    void gridOfSixAtEveryCommonSize_data();
    void gridOfSixAtEveryCommonSize();
    void gridHidesTheLeast_data();
    void gridHidesTheLeast();
    void spreadMovedPlaces_data();
    void spreadMovedPlaces();
    void keepPanelInside_data();
    void keepPanelInside();
    void placeOnScreens_data();
    void placeOnScreens();
    void screenPlaceOf_data();
    void screenPlaceOf();
    void screensFromThePlatform();
    void gridOnTheScaledScreen();
};

void TestArrangement::grid_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<Places>("expected");

    QTest::newRow("none") << 0 << QRect(0, 0, 1920, 1080) << Places{};
    QTest::newRow("one, centred") << 1 << QRect(0, 0, 1920, 1080) << Places{{663, 361}};
    QTest::newRow("six at 1920x1080: two rows of three")
        << 6 << QRect(0, 0, 1920, 1080)
        << Places{{45, 170}, {663, 170}, {1281, 170}, {45, 552}, {663, 552}, {1281, 552}};
    QTest::newRow("five at 1920x1080: the short row centred")
        << 5 << QRect(0, 0, 1920, 1080)
        << Places{{45, 170}, {663, 170}, {1281, 170}, {354, 552}, {972, 552}};
    QTest::newRow("four at 1920x1080: two and two, not three and one")
        << 4 << QRect(0, 0, 1920, 1080) << Places{{354, 170}, {972, 170}, {354, 552}, {972, 552}};
    QTest::newRow("three on a second screen below a task bar")
        << 3 << QRect(1920, 30, 1280, 994) << Places{{1954, 157}, {2572, 157}, {2263, 539}};
    QTest::newRow("six at 1280x1024: three rows overlap evenly, the last at the bottom")
        << 6 << QRect(0, 0, 1280, 1024)
        << Places{{34, 0}, {652, 0}, {34, 333}, {652, 333}, {34, 666}, {652, 666}};
    QTest::newRow("six at 800x600: two columns, overlapping")
        << 6 << QRect(0, 0, 800, 600)
        << Places{{0, 0}, {206, 0}, {0, 121}, {206, 121}, {0, 242}, {206, 242}};
    QTest::newRow("two on a screen smaller than a panel: its corner")
        << 2 << QRect(0, 0, 500, 300) << Places{{0, 0}, {0, 0}};
}

void TestArrangement::grid() {
    QFETCH(int, count);
    QFETCH(QRect, area);
    QFETCH(Places, expected);
    QCOMPARE(GridPlaces(count, area), expected);
}

void TestArrangement::gridOfSixAtEveryCommonSize_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("fits");
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << true;
    QTest::newRow("1920x1080 right of another") << QRect(1920, 0, 1920, 1080) << true;
    QTest::newRow("2560x1440") << QRect(0, 0, 2560, 1440) << true;
    QTest::newRow("3840x2160") << QRect(0, 0, 3840, 2160) << true;
    QTest::newRow("1366x768 under a task bar") << QRect(0, 0, 1366, 740) << false;
    QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << false;
    QTest::newRow("1188x1074: exactly two by three") << QRect(0, 0, 1188, 1074) << true;
}

// Wherever six fit, no trapezoid covers another; wherever they do not, each is still whole.
void TestArrangement::gridOfSixAtEveryCommonSize() {
    QFETCH(QRect, area);
    QFETCH(bool, fits);
    const Places places = GridPlaces(6, area);
    QCOMPARE(places.size(), std::size_t(6));
    bool overlap = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        QVERIFY2(inside(area, places[i]), qPrintable(QStringLiteral("panel %1").arg(i + 1)));
        for (std::size_t j = i + 1; j < places.size(); ++j)
            overlap |= PanelRegion(places[i]).intersects(PanelRegion(places[j]));
    }
    QCOMPARE(overlap, !fits);
}

// The hidden areas were counted pixel by pixel outside the program: a pixel belongs to a panel
// when its centre lies inside the trapezoid, and a panel's pixel is hidden when a panel after
// it has that pixel too. The program's region edges fall a fraction of a pixel apart from
// those centres on some rows, hence the allowance of one per cent. At 1024x768 the grid of
// three rows of two hides 214 146; two rows of three would hide 265 900 and one column
// 489 965.
void TestArrangement::gridHidesTheLeast_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("launcher");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("hidden");
    QTest::addColumn<bool>("launcherClear");
    QTest::newRow("1024x768: three rows of two")
        << QRect(0, 0, 1024, 768) << QRect() << 3 << qint64(214146) << true;
    QTest::newRow("1280x1024: three rows of two")
        << QRect(0, 0, 1280, 1024) << QRect() << 3 << qint64(21588) << true;
    QTest::newRow("1920x1080: two rows of three, nothing hidden")
        << QRect(0, 0, 1920, 1080) << QRect() << 2 << qint64(0) << true;
    QTest::newRow("1366x768 above a 40-pixel task bar: two rows of three")
        << QRect(0, 0, 1366, 728) << QRect() << 2 << qint64(81764) << true;
    QTest::newRow("1920x1080 with the launcher at the top: the grid below it")
        << QRect(0, 0, 1920, 1080) << QRect(200, 105, 319, 82) << 2 << qint64(0) << true;
    QTest::newRow("1280x1024 with the launcher: no room to spare for it")
        << QRect(0, 0, 1280, 1024) << QRect(200, 105, 319, 82) << 3 << qint64(21588) << false;
}

void TestArrangement::gridHidesTheLeast() {
    QFETCH(QRect, area);
    QFETCH(QRect, launcher);
    QFETCH(int, rows);
    QFETCH(qint64, hidden);
    QFETCH(bool, launcherClear);
    const Places places = GridPlaces(6, area, launcher);
    QCOMPARE(places.size(), std::size_t(6));
    std::set<int> tops;
    for (QPoint place : places) {
        QVERIFY(inside(area, place));
        tops.insert(place.y());
    }
    QCOMPARE(static_cast<int>(tops.size()), rows);
    QVERIFY2(std::abs(HiddenPanelArea(places) - hidden) <= hidden / 100,
             qPrintable(QString::number(HiddenPanelArea(places))));
    QVERIFY(StripsInSight(places));
    bool clear = true;
    for (QPoint place : places)
        clear &= !PanelRegion(place).intersects(launcher);
    QCOMPARE(clear, launcherClear);
}

// Places kept on a smaller screen that landed on each other: the panels that were moved go on
// to the nearest place that covers the least of the others.
void TestArrangement::spreadMovedPlaces_data() {
    QTest::addColumn<Places>("places");
    QTest::addColumn<std::vector<bool>>("moved");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<qint64>("hiddenAfter");
    const QRect small(0, 0, 1024, 768);
    // At most this much stays hidden; a whole panel is 143 368 square pixels.
    QTest::newRow("two on one place: the moved one goes beside")
        << Places{{430, 170}, {430, 170}} << std::vector<bool>{false, true} << small
        << qint64(1000);
    QTest::newRow("four on two places, as a smaller screen left them")
        << Places{{430, 170}, {430, 170}, {430, 410}, {430, 410}}
        << std::vector<bool>{true, true, true, true} << small << qint64(30000);
    QTest::newRow("a moved panel that covers nothing stays")
        << Places{{0, 0}, {430, 410}} << std::vector<bool>{false, true} << small << qint64(0);
    QTest::newRow("unmoved panels stay even on each other")
        << Places{{10, 10}, {10, 10}} << std::vector<bool>{false, false} << small << qint64(143368);
}

void TestArrangement::spreadMovedPlaces() {
    QFETCH(Places, places);
    QFETCH(std::vector<bool>, moved);
    QFETCH(QRect, area);
    QFETCH(qint64, hiddenAfter);
    const Places spread = SpreadMovedPlaces(places, moved, area);
    QCOMPARE(spread.size(), places.size());
    const qint64 after = HiddenPanelArea(spread);
    for (std::size_t i = 0; i < places.size(); ++i) {
        QVERIFY(inside(area, spread[i]));
        if (!moved[i] || HiddenPanelArea(places) == 0)
            QCOMPARE(spread[i], places[i]);
    }
    QVERIFY2(after <= hiddenAfter, qPrintable(QString::number(after)));
}

void TestArrangement::keepPanelInside_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("inside: unchanged") << QPoint(100, 100) << screen << QPoint(100, 100);
    QTest::newRow("exactly at the far corner") << QPoint(686, 666) << screen << QPoint(686, 666);
    QTest::newRow("one pixel past the right") << QPoint(687, 10) << screen << QPoint(686, 10);
    QTest::newRow("above and left") << QPoint(-10, -5) << screen << QPoint(0, 0);
    QTest::newRow("far below") << QPoint(300, 5000) << screen << QPoint(300, 666);
    QTest::newRow("below a task bar at the top")
        << QPoint(50, 0) << QRect(0, 30, 1280, 994) << QPoint(50, 30);
    QTest::newRow("area smaller than a panel: its corner")
        << QPoint(50, 50) << QRect(0, 0, 500, 300) << QPoint(0, 0);
}

void TestArrangement::keepPanelInside() {
    QFETCH(QPoint, place);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(KeepPanelInside(place, area), expected);
}

void TestArrangement::placeOnScreens_data() {
    QTest::addColumn<ScreenPlace>("place");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("on the second screen") << ScreenPlace{"RIGHT", {100, 100}} << QPoint(2020, 100);
    QTest::newRow("past the smaller screen's corner, above its task bar")
        << ScreenPlace{"RIGHT", {1000, 800}} << QPoint(2606, 636);
    QTest::newRow("left of its screen stays on it, not on the one beside it")
        << ScreenPlace{"RIGHT", {-300, 10}} << QPoint(1920, 10);
    QTest::newRow("screen gone: the primary")
        << ScreenPlace{"HDMI-2", {100, 100}} << QPoint(100, 100);
    QTest::newRow("screen gone and past the primary's corner")
        << ScreenPlace{"HDMI-2", {1500, 900}} << QPoint(1326, 722);
    QTest::newRow("names are matched exactly")
        << ScreenPlace{"right", {100, 100}} << QPoint(100, 100);
}

void TestArrangement::placeOnScreens() {
    QFETCH(ScreenPlace, place);
    QFETCH(QPoint, expected);
    QCOMPARE(PlaceOnScreens(place, twoScreens, 0), expected);
}

void TestArrangement::screenPlaceOf_data() {
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<ScreenPlace>("expected");
    QTest::newRow("wholly on the second") << QPoint(2020, 100) << ScreenPlace{"RIGHT", {100, 100}};
    QTest::newRow("mostly on the second") << QPoint(1700, 0) << ScreenPlace{"RIGHT", {-220, 0}};
    QTest::newRow("mostly on the first") << QPoint(1500, 0) << ScreenPlace{"LEFT", {1500, 0}};
    QTest::newRow("on none: counted from the primary")
        << QPoint(5000, 5000) << ScreenPlace{"LEFT", {5000, 5000}};
}

void TestArrangement::screenPlaceOf() {
    QFETCH(QPoint, topLeft);
    QFETCH(ScreenPlace, expected);
    QCOMPARE(ScreenPlaceOf(topLeft, twoScreens, 0), expected);
}

void TestArrangement::screensFromThePlatform() {
    const std::vector<ScreenArea> screens = Screens();
    QCOMPARE(screens.size(), std::size_t(2));
    QCOMPARE(screens[0].name, QStringLiteral("LEFT"));
    QCOMPARE(screens[0].geometry, QRect(0, 0, 1920, 1080));
    // The second screen doubles its pixels; places are in the desktop's pixels all the same.
    QCOMPARE(screens[1].name, QStringLiteral("RIGHT"));
    QCOMPARE(screens[1].geometry, QRect(1920, 0, 1280, 1024));
    QCOMPARE(FindScreen(QStringLiteral("RIGHT"))->devicePixelRatio(), 2.0);
    QVERIFY(FindScreen(QStringLiteral("RIGHT")));
    QVERIFY(!FindScreen(QStringLiteral("DUMMY0")));
    QCOMPARE(ScreenNames(), QStringLiteral("LEFT, RIGHT"));
    // The screen a run uses: the one named, else the primary one.
    QCOMPARE(ChosenScreen(QStringLiteral("RIGHT"))->name(), QStringLiteral("RIGHT"));
    QCOMPARE(ChosenScreen(QString()), QGuiApplication::primaryScreen());
    QCOMPARE(ChosenScreen(QStringLiteral("DUMMY0")), QGuiApplication::primaryScreen());
}

// A remembered place and a grid on the scaled screen land where the smaller screen holds them.
void TestArrangement::gridOnTheScaledScreen() {
    const std::vector<ScreenArea> screens = Screens();
    const ScreenArea& right = screens[1];
    const Places places = GridPlaces(6, right.available);
    for (QPoint place : places)
        QVERIFY(inside(right.available, place));
    const QPoint restored = PlaceOnScreens({"RIGHT", {1800, 900}}, screens, 0);
    QCOMPARE(restored, right.geometry.topLeft() + QPoint(1280 - 594, 1024 - 358));
    QCOMPARE(ScreenPlaceOf(restored, screens, 0), (ScreenPlace{"RIGHT", {686, 666}}));
}

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" KELVOR_SOURCE_DIR "/tests/support/screens-two.json");
    QGuiApplication app(argc, argv);
    TestArrangement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_arrangement.moc"
