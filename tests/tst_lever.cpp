// The rotary lever on a bare form: its steps under real presses from every position, double
// clicks, what it repaints, its laNone box and a missing picture.
#include "controls/Lever.h"
#include "platform/Form.h"
#include "tests/support/BareForm.h"
#include "tests/support/ControlChecks.h"

#include <QImage>
#include <QtTest>
#include <array>

namespace {

// The lever sits away from the form's origin, so a test that mixed up form and lever coordinates
// would miss it. With a 97 x 97 square, it covers x 40 to 136 and y 50 to 146 on the form.
const QPoint leverAt(40, 50);
const QRect leverRect(leverAt, QSize(97, 97));

}  // namespace

// QtTest runs init before each test row and cleanup after it, so every row starts with a fresh
// form and a lever at la000. A slot named with _data fills the table for the slot of the same name
// without that ending.
class TestLever : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newLeverPointsUp();
    void eightPressesCycle_data();
    void eightPressesCycle();
    void pressAnywhereInTheSquare_data();
    void pressAnywhereInTheSquare();
    void doubleClickCountsTwoPresses_data();
    void doubleClickCountsTwoPresses();
    void writingAngleAlwaysRepaints_data();
    void writingAngleAlwaysRepaints();
    void handleFollowsAngle();
    void noneIsOutlinedWhiteBoxAtRunTime();
    void noneIsDottedOutlineWhileDesigning();
    void missingBitmap_data();
    void missingBitmap();

private:
    // The picture is in form coordinates: tests add leverAt to a point inside the lever before
    // reading a pixel.
    QImage grab() { return m_bare->grab(); }

    std::unique_ptr<BareForm> m_bare;
    // Made with the form as its owner, so this pointer is only good between init and cleanup and
    // must not be deleted here.
    TLever* m_lever = nullptr;
};

void TestLever::init() {
    m_bare = std::make_unique<BareForm>();
    m_lever = new TLever(m_bare->form());
    m_bare->place(m_lever, leverAt);
}

void TestLever::cleanup() {
    // The form goes first, and the pointer to its lever is cleared straight after so that it can't
    // be used once stale.
    m_bare.reset();
    m_lever = nullptr;
    // The list of missing resources is not part of the form and would outlive it. Emptying it
    // here, which QtTest does even after a failed row, keeps the next init able to create its
    // lever.
    Resources::SetMissingForTesting({});
}

void TestLever::newLeverPointsUp() {
    QCOMPARE(m_lever->Angle(), la000);
    QCOMPARE(m_lever->BoundsRect(), leverRect);
    QCOMPARE(m_lever->ClassName(), QStringLiteral("TLever"));
    // These two checks pin the type itself: one byte in size, with laNone at value 8. Changing the
    // enum's underlying type or the place of laNone fails here.
    QCOMPARE(sizeof(TLeverAngle), size_t(1));
    QCOMPARE(int(laNone), 8);
}

namespace {

// Eight presses from every position, one column a press, written out by hand: the right button
// turns clockwise (la000 up, la090 right, la180 down, la270 left), the left one back; laNone
// enters the cycle at la000 going right and at la315 going left.
struct EightPresses {
    const char* name;
    TLeverAngle start;
    Qt::MouseButton button;
    // after[0] is the angle after the first press and after[7] the one after the eighth. For a
    // start other than laNone, after[7] equals start again, since eight steps of 45 degrees make a
    // full turn.
    std::array<TLeverAngle, 8> after;
};
// The rows are spelled out and not computed, so that an error in step arithmetic can't be repeated
// in the expected values. The wrap is where to look: la315 goes right to la000, and la000 goes
// left to la315.
const EightPresses eightPresses[] = {
    {"from la000, right",
     la000,
     Qt::RightButton,
     {la045, la090, la135, la180, la225, la270, la315, la000}},
    {"from la045, right",
     la045,
     Qt::RightButton,
     {la090, la135, la180, la225, la270, la315, la000, la045}},
    {"from la090, right",
     la090,
     Qt::RightButton,
     {la135, la180, la225, la270, la315, la000, la045, la090}},
    {"from la135, right",
     la135,
     Qt::RightButton,
     {la180, la225, la270, la315, la000, la045, la090, la135}},
    {"from la180, right",
     la180,
     Qt::RightButton,
     {la225, la270, la315, la000, la045, la090, la135, la180}},
    {"from la225, right",
     la225,
     Qt::RightButton,
     {la270, la315, la000, la045, la090, la135, la180, la225}},
    {"from la270, right",
     la270,
     Qt::RightButton,
     {la315, la000, la045, la090, la135, la180, la225, la270}},
    {"from la315, right",
     la315,
     Qt::RightButton,
     {la000, la045, la090, la135, la180, la225, la270, la315}},
    {"from laNone, right",
     laNone,
     Qt::RightButton,
     {la000, la045, la090, la135, la180, la225, la270, la315}},
    {"from la000, left",
     la000,
     Qt::LeftButton,
     {la315, la270, la225, la180, la135, la090, la045, la000}},
    {"from la045, left",
     la045,
     Qt::LeftButton,
     {la000, la315, la270, la225, la180, la135, la090, la045}},
    {"from la090, left",
     la090,
     Qt::LeftButton,
     {la045, la000, la315, la270, la225, la180, la135, la090}},
    {"from la135, left",
     la135,
     Qt::LeftButton,
     {la090, la045, la000, la315, la270, la225, la180, la135}},
    {"from la180, left",
     la180,
     Qt::LeftButton,
     {la135, la090, la045, la000, la315, la270, la225, la180}},
    {"from la225, left",
     la225,
     Qt::LeftButton,
     {la180, la135, la090, la045, la000, la315, la270, la225}},
    {"from la270, left",
     la270,
     Qt::LeftButton,
     {la225, la180, la135, la090, la045, la000, la315, la270}},
    {"from la315, left",
     la315,
     Qt::LeftButton,
     {la270, la225, la180, la135, la090, la045, la000, la315}},
    {"from laNone, left",
     laNone,
     Qt::LeftButton,
     {la315, la270, la225, la180, la135, la090, la045, la000}},
};

}  // namespace

void TestLever::eightPressesCycle_data() {
    QTest::addColumn<TLeverAngle>("start");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<TLeverAngle>>("expected");

    // The array is copied into a QList because the test compares it with a list it grows press by
    // press, and QCOMPARE names the first index at which two lists differ.
    for (const EightPresses& row : eightPresses) {
        QTest::newRow(row.name) << row.start << row.button
                                << QList<TLeverAngle>(row.after.begin(), row.after.end());
    }
}

// Each press turns one step and repaints the lever's square, and only it.
void TestLever::eightPressesCycle() {
    QFETCH(TLeverAngle, start);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<TLeverAngle>, expected);
    m_lever->SetAngle(start);
    // Setting the start angle repaints too. Settling first keeps that paint out of the list
    // checked below, which must hold the eight presses and nothing else.
    m_bare->settle();

    QList<TLeverAngle> seen;
    for (int i = 0; i < 8; ++i) {
        m_bare->click(leverRect.center(), button);
        seen << m_lever->Angle();
    }

    QCOMPARE(seen, expected);
    // Eight separate entries are required, so paints merged from several presses fail just as a
    // missing one does. An entry larger or smaller than the square fails as well.
    QCOMPARE(m_bare->paints(), QList<QRect>(8, leverRect));
}

// Points are relative to the lever. The last one, (96, 96), is the final pixel inside a side of 97
// and lands on (136, 146) of the form.
void TestLever::pressAnywhereInTheSquare_data() {
    QTest::addColumn<QPoint>("at");
    QTest::newRow("transparent top-left corner") << QPoint(0, 0);
    QTest::newRow("right strip the picture does not cover") << QPoint(95, 40);
    QTest::newRow("bottom strip the picture does not cover") << QPoint(40, 96);
    QTest::newRow("bottom-right corner") << QPoint(96, 96);
}

// The right press must step from la000 to la045 and the left one back again, so both buttons are
// proved at each point and neither press can be lost unnoticed.
void TestLever::pressAnywhereInTheSquare() {
    QFETCH(QPoint, at);
    m_bare->click(leverAt + at, Qt::RightButton);
    QCOMPARE(m_lever->Angle(), la045);
    m_bare->click(leverAt + at, Qt::LeftButton);
    QCOMPARE(m_lever->Angle(), la000);
}

void TestLever::doubleClickCountsTwoPresses_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<TLeverAngle>("expected");
    QTest::addColumn<int>("repaints");

    // Counted from la000: left goes to la315 and then la270, right to la045 and then la090. A
    // double click that counted once would stop at la315 or la045.
    QTest::newRow("left: two steps back") << Qt::LeftButton << la270 << 2;
    QTest::newRow("right: two steps on") << Qt::RightButton << la090 << 2;
    QTest::newRow("middle: nothing") << Qt::MiddleButton << la000 << 0;
}

void TestLever::doubleClickCountsTwoPresses() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(TLeverAngle, expected);
    QFETCH(int, repaints);

    m_bare->doubleClick(leverRect.center(), button);

    QCOMPARE(m_lever->Angle(), expected);
    // A list built with a count of 0 is empty, so the middle button row demands that nothing is
    // painted at all.
    QCOMPARE(m_bare->paints(), QList<QRect>(repaints, leverRect));
}

// Two of the rows write the value the lever already holds. An early return for an unchanged angle
// in SetAngle would fail them.
void TestLever::writingAngleAlwaysRepaints_data() {
    QTest::addColumn<TLeverAngle>("start");
    QTest::addColumn<TLeverAngle>("written");
    QTest::newRow("same angle") << la135 << la135;
    QTest::newRow("other angle") << la135 << la270;
    QTest::newRow("laNone over laNone") << laNone << laNone;
}

void TestLever::writingAngleAlwaysRepaints() {
    QFETCH(TLeverAngle, start);
    QFETCH(TLeverAngle, written);
    m_lever->SetAngle(start);
    // Drops the paint caused by setting the start angle, leaving one expected entry for the write
    // under test.
    m_bare->settle();

    m_lever->SetAngle(written);

    QCOMPARE(m_lever->Angle(), written);
    QCOMPARE(m_bare->paints(), QList<QRect>{leverRect});
}

// The handle reaches the picture's edge in its own direction only.
void TestLever::handleFollowsAngle() {
    // The two probes share a column, at form points (86, 53) and (86, 139), near the upper and
    // lower ends of the picture. The colour to compare with comes from (35, 45), which is outside
    // the lever.
    const QPoint top = leverAt + QPoint(46, 3);
    const QPoint bottom = leverAt + QPoint(46, 89);
    const QRgb background = grab().pixel(leverAt - QPoint(5, 5));

    QImage shot = grab();
    QVERIFY(shot.pixel(top) != background);
    QCOMPARE(shot.pixel(bottom), background);

    // Turning half way round must swap the two results. Checking both ends shows that the old
    // handle is gone as well as that the new one is drawn.
    m_lever->SetAngle(la180);
    shot = grab();
    QCOMPARE(shot.pixel(top), background);
    QVERIFY(shot.pixel(bottom) != background);
}

void TestLever::noneIsOutlinedWhiteBoxAtRunTime() {
    m_lever->SetAngle(laNone);
    const QImage shot = grab();
    const QRect outline = leverRect;
    // right() and bottom() of a QRect are the last pixels inside it, 136 and 146 here, so the
    // loops need <= to reach the far edges.
    for (int y = leverRect.top(); y <= leverRect.bottom(); ++y) {
        for (int x = leverRect.left(); x <= leverRect.right(); ++x) {
            const bool edge = x == outline.left() || x == outline.right() || y == outline.top() ||
                              y == outline.bottom();
            // qRgb gives an alpha of 255, so the picture's pixels must be opaque as well as of the
            // right colour.
            const QRgb want = edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            if (shot.pixel(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of the box").arg(x).arg(y)));
        }
    }
}

void TestLever::noneIsDottedOutlineWhileDesigning() {
    // Taken before the lever changes, from a point outside it. The centre must later match it,
    // which shows that the box is not filled with white while designing.
    const QRgb background = grab().pixel(leverAt - QPoint(5, 5));
    m_lever->SetDesigning(true);
    m_lever->SetAngle(laNone);
    const QImage shot = grab();

    QCOMPARE(shot.pixel(leverRect.center()), background);
    verifyDottedTopEdge(shot, leverRect);
}

void TestLever::missingBitmap_data() {
    QTest::addColumn<QString>("resource");
    for (int i = 0; i < 8; ++i) {
        // The number is padded with zeros to three digits: i = 0 gives BITMAP_000, i = 1 gives
        // BITMAP_045 and i = 7 gives BITMAP_315.
        const QString name = QStringLiteral("BITMAP_%1").arg(i * 45, 3, 10, QChar('0'));
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Whichever picture is missing, the lever is not created and its owner keeps nothing of it.
void TestLever::missingBitmap() {
    QFETCH(QString, resource);
    TForm* form = m_bare->form();
    // The form already holds the lever from init, made while all pictures were there. The lambda
    // tries a second one, and captures the form pointer by value.
    verifyNotCreatedWithout(form, resource, [form] { new TLever(form); });
}

// Supplies main and the application object. The moc file is included after it because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_MAIN(TestLever)
#include "tst_lever.moc"
