// What a packet from outside asks of the console, checked whole before anything changes: the
// bundle frame, the addresses and patterns, the argument types and ranges; the knob's travel as
// a number; the latest value per control; the rate-limited problem lines; the receive buffer
// that follows the reading rate.
#include "panels/Pan4.h"
#include "remote/AnswerBudget.h"
#include "remote/ChangeSchedule.h"
#include "remote/KnobTravel.h"
#include "remote/OscTranslate.h"
#include "remote/PendingChanges.h"
#include "remote/ProblemLog.h"
#include "remote/ReceiveWindow.h"
#include "remote/StateRequests.h"
#include "tests/support/OscBytes.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace OscBytes;

namespace {

// The console's fixed targets and a few controls of each kind, under the names the panels give
// them, as OSC addresses.
struct ConsoleAddresses {
    // Declared before the addresses, so it is destroyed after them. The addresses sit behind a
    // pointer because they can be built only in the constructor's body, once the table holds its
    // targets.
    TargetTable table;
    std::unique_ptr<OscAddresses> addresses;

    ConsoleAddresses() {
        // Widens the mode from a byte to the int the target table asks for. A name that is no mode
        // stays nullopt instead of becoming a number, and the circles rows expect that as a value
        // out of range.
        auto circlesModes = [](std::string_view name) -> std::optional<int> {
            const std::optional<std::uint8_t> mode = TwinCirclesModeFromName(name);
            return mode ? std::optional<int>(*mode) : std::nullopt;
        };
        // The fixed targets, such as lights, hum, circles, state and the panels' show, come from
        // the same function the console uses, so the rows for them test the real list and not a
        // copy.
        for (RemoteTarget target : ConsoleFixedTargets(PanelCount, circlesModes))
            table.add(std::move(target));
        // The expected texts depend on this exact set. There are three lamps, on panels 1, 3 and
        // 6, so "/kelvor/lamps" must expand to those three in that order. Another lamp here would
        // change the lamps rows and perhaps the pattern rows.
        add(1, "YellowLight1", TargetKind::Lamp);
        add(3, "YellowLight4", TargetKind::Lamp);
        add(3, "SmallSwitch1", TargetKind::Switch);
        add(6, "YellowLight_TopLeft", TargetKind::Lamp);
        add(6, "Lever_Left", TargetKind::Lever);
        add(6, "SmallKnob_FarLeft", TargetKind::Knob);
        // Comes last, so that the addresses are made from the full table.
        addresses = std::make_unique<OscAddresses>(table);
    }
    void add(int panel, const char* name, TargetKind kind) {
        table.add(NamedTarget(PanelTargetName(panel, name), kind, panel));
    }
    // Passes the length beside the pointer, so a packet may hold zero bytes or end without a
    // terminator, as the malformed rows need.
    OscRequests translate(const QByteArray& packet) const {
        return TranslateOscPacket(*addresses, packet.constData(), packet.size());
    }
};

// Translated requests as text: groups "at TIME: address=value, ...", separated by " | "; or
// the fault.
QString describe(const ConsoleAddresses& console, const OscRequests& requests) {
    // A fault is reported before any group is looked at, so a row that expects a fault compares
    // the problem's text alone.
    if (requests.fault)
        return QStringLiteral("fault: ") +
               QString::fromLatin1(RemoteProblemText(requests.fault->problem));
    QStringList groups;
    for (const OscTimedChanges& group : requests.groups) {
        QStringList changes;
        for (const TargetChange& change : group.changes) {
            // The target's number is turned back into its address, so a row also checks that both
            // directions of the address table agree.
            QString text = QString::fromStdString(console.addresses->address(change.target));
            // A state request carries no value, so its address stands alone. Printing the value
            // would make the row depend on a number that means nothing.
            if (console.table.target(change.target).kind != TargetKind::State)
                text += QStringLiteral("=%1").arg(change.value);
            changes << text;
        }
        // A time tag other than "at once" is printed as its raw 64-bit number, so no clock or time
        // zone enters the expected text.
        const QString at = group.timeTag == OscImmediately ? QStringLiteral("now")
                                                           : QString::number(group.timeTag);
        groups << at + QStringLiteral(": ") + changes.join(QStringLiteral(", "));
    }
    return groups.join(QStringLiteral(" | "));
}

// These three must match the names added in ConsoleAddresses. A renamed control would turn their
// rows into "no such control".
const QByteArray lamp6 = "/kelvor/panel/6/YellowLight_TopLeft";
const QByteArray knob6 = "/kelvor/panel/6/SmallKnob_FarLeft";
const QByteArray lever6 = "/kelvor/panel/6/Lever_Left";

}  // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it runs first and the test then runs once for each of its rows. The packet tests compare the
// text made by describe(); the others drive one class or function directly with times passed in as
// numbers, so nothing here waits for a real clock.
class TestRemoteDispatch : public QObject {
    Q_OBJECT

private slots:
    void dispatch_data();
    void dispatch();
    void valueRule_data();
    void valueRule();
    void bundles_data();
    void bundles();
    void addressAndPatternFaults_data();
    void addressAndPatternFaults();
    void knobPointerHeight_data();
    void knobPointerHeight();
    void knobPosition_data();
    void knobPosition();
    void knobPositionRoundTripsEveryPlace();
    void pendingKeepsLatestInOrderOfLastArrival();
    void pendingStaysOneEntryPerKeyUnderAFlood();
    void scheduleTakesAPacketWholeOrNotAtAll();
    void scheduleBoundedInBytesWithASharePerSender();
    void scheduleKeepsTheLastChangeOfEachTarget();
    void stateRequestsOnePerSenderApartFromChanges();
    void answerBudget_data();
    void answerBudget();
    void receiveWindowHoldsATwentiethOfASecondOfReading_data();
    void receiveWindowHoldsATwentiethOfASecondOfReading();
    void problemLinesAtMostOncePerSecondPerKindAndAddress();
    void problemLinesCappedInAllWhateverTheAddress();
    void problemDetailIsOneHarmlessLine();
};

// A row pairs a raw packet with the text describe() must give for it. The rows go from good
// values, through wrong panels, names and types, to packets whose bytes cannot be read at all.
void TestRemoteDispatch::dispatch_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("expected");
    const QString noPanel = QStringLiteral("fault: no such panel");
    const QString wrong = QStringLiteral("fault: wrong argument types or count");
    const QString range = QStringLiteral("fault: value out of range");
    const QString malformed = QStringLiteral("fault: malformed packet");

    QTest::newRow("lamp on") << intMessage(lamp6, 1) << "now: " + QString(lamp6) + "=1";
    QTest::newRow("lamp off") << intMessage(lamp6, 0) << "now: " + QString(lamp6) + "=0";
    QTest::newRow("lamp without argument") << message(lamp6) << wrong;
    // The two integers are well formed and match the tags, so the packet is readable and fails on
    // the count of arguments alone.
    QTest::newRow("lamp with two arguments") << message(lamp6, ",ii", int32(1) + int32(1)) << wrong;
    QTest::newRow("lever la315") << intMessage(lever6, 7) << "now: " + QString(lever6) + "=7";
    QTest::newRow("lever la000") << intMessage(lever6, 0) << "now: " + QString(lever6) + "=0";
    // A lever takes 0 to 7. 8 is the first number past the last position, so this row and the one
    // for 7 pin the upper edge.
    QTest::newRow("lever laNone is no position") << intMessage(lever6, 8) << range;
    QTest::newRow("switch on") << intMessage("/kelvor/panel/3/SmallSwitch1", 1)
                               << "now: /kelvor/panel/3/SmallSwitch1=1";
    // Both stops are allowed values: the knob's range is 0 to 1 with the ends included, and the
    // rows just outside it are refused, not clamped to the nearest stop.
    QTest::newRow("knob top stop") << floatMessage(knob6, 0) << "now: " + QString(knob6) + "=0";
    QTest::newRow("knob halfway") << floatMessage(knob6, 0.5f) << "now: " + QString(knob6) + "=0.5";
    QTest::newRow("knob bottom stop") << floatMessage(knob6, 1) << "now: " + QString(knob6) + "=1";
    QTest::newRow("knob past the bottom") << floatMessage(knob6, 1.01f) << range;
    QTest::newRow("knob above the top") << floatMessage(knob6, -0.01f) << range;
    // NaN compares false with every number, so a check written as "below 0 or above 1" would let
    // it through. This row keeps the test for it in place.
    QTest::newRow("knob not a number")
        << floatMessage(knob6, std::numeric_limits<float>::quiet_NaN()) << range;
    QTest::newRow("knob infinite")
        << floatMessage(knob6, std::numeric_limits<float>::infinity()) << range;
    QTest::newRow("show a panel") << intMessage("/kelvor/panel/3/show", 1)
                                  << "now: /kelvor/panel/3/show=1";
    QTest::newRow("panel 0") << intMessage("/kelvor/panel/0/show", 1) << noPanel;
    // Panel 1 does have a YellowLight1, but the panel is judged before the name, so the fault
    // speaks of the panel.
    QTest::newRow("panel 7") << intMessage("/kelvor/panel/7/YellowLight1", 1) << noPanel;
    QTest::newRow("panel not a number") << intMessage("/kelvor/panel/one/show", 1) << noPanel;
    QTest::newRow("name of no control")
        << intMessage("/kelvor/panel/6/YellowLight9", 1) << "fault: no such control";
    // SmallSwitch1 exists on panel 3 only. A control is found by panel and name together, never by
    // its name alone.
    QTest::newRow("a control of another panel")
        << intMessage("/kelvor/panel/1/SmallSwitch1", 1) << "fault: no such control";
    QTest::newRow("unknown address under kelvor")
        << intMessage("/kelvor/volume", 1) << "fault: unknown address";
    QTest::newRow("address of another program")
        << intMessage("/foo", 1) << "fault: unknown address";
    QTest::newRow("lights") << intMessage("/kelvor/lights", 1) << "now: /kelvor/lights=1";
    QTest::newRow("hum off") << intMessage("/kelvor/hum", 0) << "now: /kelvor/hum=0";
    // The text becomes the number of a mode, so what follows in the program sees circles as a
    // plain value like the other targets.
    QTest::newRow("circles as the menu's third item")
        << stringMessage("/kelvor/circles", "cw,ccw") << "now: /kelvor/circles=2";
    QTest::newRow("circles off") << stringMessage("/kelvor/circles", "off")
                                 << "now: /kelvor/circles=4";
    // A string is the right type here, so a string that names no mode is a fault of the value. A
    // number, two rows below, is a fault of the type.
    QTest::newRow("circles in no direction")
        << stringMessage("/kelvor/circles", "up,down") << range;
    QTest::newRow("circles given a number") << intMessage("/kelvor/circles", 0) << wrong;
    // One message becomes one change for each lamp, all in the same group and in the order of the
    // panels. The switch, the lever and the knob do not appear.
    QTest::newRow("every lamp at once")
        << intMessage("/kelvor/lamps", 1)
        << "now: /kelvor/panel/1/YellowLight1=1, /kelvor/panel/3/YellowLight4=1, " +
               QString(lamp6) + "=1";
    QTest::newRow("state request") << message("/kelvor/state") << "now: /kelvor/state";
    QTest::newRow("state request with an argument") << intMessage("/kelvor/state", 1) << wrong;

    QTest::newRow("empty packet") << QByteArray() << malformed;
    // Ten bytes end inside the address. The length alone already rules the packet out, since OSC
    // packets come in multiples of four bytes.
    QTest::newRow("size not a multiple of four") << intMessage(lamp6, 1).left(10) << malformed;
    QTest::newRow("address without slash") << intMessage("kelvor/lights", 1) << malformed;
    // The tag promises an integer that is not there. That counts as a broken packet, unlike a
    // readable one with the wrong types.
    QTest::newRow("argument cut off") << message(lamp6, ",i") << malformed;
    // Sixteen bytes, so the length check passes, and what is missing is the zero byte that should
    // end the address. A reader that looked for it without a limit would run past the packet.
    QTest::newRow("unterminated address") << QByteArray("/kelvor/lights!!") << malformed;
    QTest::newRow("type tags without comma") << message(lamp6, "i", int32(1)) << malformed;
}

// The console is built anew for each row, so no row can depend on what an earlier one did.
void TestRemoteDispatch::dispatch() {
    QFETCH(QByteArray, packet);
    QFETCH(QString, expected);
    const ConsoleAddresses console;
    QCOMPARE(describe(console, console.translate(packet)), expected);
}

// Covers what each kind of target accepts from each argument type: on/off targets take nearly
// anything with a clear meaning, levers want a whole number, knobs a number from 0 to 1, and
// circles a string.
void TestRemoteDispatch::valueRule_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("expected");
    const QString wrong = QStringLiteral("fault: wrong argument types or count");
    const QString range = QStringLiteral("fault: value out of range");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    auto to = [](const QByteArray& address, const QString& value) {
        return "now: " + QString(address) + "=" + value;
    };
    // A lamp, a switch, a panel's show and two console-wide targets run through the same rows, so
    // they cannot drift apart in what they count as on.
    const QByteArray onOffTargets[] = {lamp6, "/kelvor/panel/3/SmallSwitch1",
                                       "/kelvor/panel/2/show", "/kelvor/lights", "/kelvor/hum"};
    for (const QByteArray& target : onOffTargets) {
        // The target is put in front of the row's name, because the same names come round again
        // for each of the five targets and the test output must tell them apart.
        auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((target + ": " + name).constData());
        };
        row("i 0 off") << intMessage(target, 0) << to(target, "0");
        row("i 2 on") << intMessage(target, 2) << to(target, "1");
        // An integer is on when it is not zero, so -1 is on. A float is on from 0.5 upwards, so
        // -3.0 further down is off.
        row("i -1 on") << intMessage(target, -1) << to(target, "1");
        row("h 0 off") << message(target, ",h", int64(0)) << to(target, "0");
        // The low 32 bits of 2^40 are all zero. Cutting the value down to an int before the test
        // for zero would turn this "on" into "off".
        row("h 2^40 on") << message(target, ",h", int64(1LL << 40)) << to(target, "1");
        row("f 1.0 on") << floatMessage(target, 1) << to(target, "1");
        row("f 0.5 on") << floatMessage(target, 0.5f) << to(target, "1");
        // Together with the row above this pins the threshold: 0.5 is on and 0.49 is off.
        row("f 0.49 off") << floatMessage(target, 0.49f) << to(target, "0");
        row("f -3 off") << floatMessage(target, -3) << to(target, "0");
        // NaN is not at least 0.5, so a bare comparison would quietly read it as off. It must be
        // refused instead, and so must infinity.
        row("f NaN refused") << floatMessage(target, float(nan)) << range;
        row("f infinity refused") << floatMessage(target, float(infinity)) << range;
        row("d 1.0 on") << message(target, ",d", float64(1)) << to(target, "1");
        row("d 0.25 off") << message(target, ",d", float64(0.25)) << to(target, "0");
        row("d NaN refused") << message(target, ",d", float64(nan)) << range;
        // T and F carry their value in the type tag itself, so no argument bytes follow.
        row("T on") << message(target, ",T") << to(target, "1");
        row("F off") << message(target, ",F") << to(target, "0");
        row("s on") << stringMessage(target, "on") << to(target, "1");
        // Words are matched without regard to case, and the digits 0 and 1 have no need to arrive
        // as numbers.
        row("s OFF") << stringMessage(target, "OFF") << to(target, "0");
        row("s True") << stringMessage(target, "True") << to(target, "1");
        row("s 0") << stringMessage(target, "0") << to(target, "0");
        row("S false") << message(target, ",S", string("false")) << to(target, "0");
        row("s maybe refused") << stringMessage(target, "maybe") << range;
        // An empty string is refused as a value; it does not stand for off.
        row("s empty refused") << stringMessage(target, "") << range;
        // The blob has length zero and is complete, so the packet is readable and the refusal
        // comes from the type.
        row("blob refused") << message(target, ",b", int32(0)) << wrong;
        row("T T refused") << message(target, ",TT") << wrong;
    }
    // The same on/off rule is applied before the message spreads to the lamps, so 0.0 reaches each
    // of them as 0.
    QTest::newRow("lamps: f 0.0 every lamp off")
        << floatMessage("/kelvor/lamps", 0)
        << "now: /kelvor/panel/1/YellowLight1=0, /kelvor/panel/3/YellowLight4=0, " +
               QString(lamp6) + "=0";

    QTest::newRow("lever: i 7") << intMessage(lever6, 7) << to(lever6, "7");
    QTest::newRow("lever: h 2") << message(lever6, ",h", int64(2)) << to(lever6, "2");
    // Any numeric type will do for a lever as long as the number is whole, since some senders can
    // send nothing but floats.
    QTest::newRow("lever: f 3.0") << floatMessage(lever6, 3) << to(lever6, "3");
    QTest::newRow("lever: d 7.0") << message(lever6, ",d", float64(7)) << to(lever6, "7");
    QTest::newRow("lever: f 0.0") << floatMessage(lever6, 0) << to(lever6, "0");
    // A fraction is refused and not rounded: 2.5 lies between two positions and neither is the one
    // asked for.
    QTest::newRow("lever: f 2.5 is no angle") << floatMessage(lever6, 2.5f) << range;
    QTest::newRow("lever: f 7.0001") << message(lever6, ",d", float64(7.0001)) << range;
    QTest::newRow("lever: f -1") << floatMessage(lever6, -1) << range;
    // The low 32 bits of 2^32+3 are 3, a valid position. The range must be checked on the full
    // 64-bit number, or this would move the lever to 3.
    QTest::newRow("lever: h 2^32+3") << message(lever6, ",h", int64((1LL << 32) + 3)) << range;
    QTest::newRow("lever: f NaN") << floatMessage(lever6, float(nan)) << range;
    // Truth values and text belong to the on/off targets. For a lever or a knob they are wrong
    // types, even when the text spells a valid number as in the next row.
    QTest::newRow("lever: T") << message(lever6, ",T") << wrong;
    QTest::newRow("lever: s 3") << stringMessage(lever6, "3") << wrong;

    QTest::newRow("knob: d 0.25") << message(knob6, ",d", float64(0.25)) << to(knob6, "0.25");
    QTest::newRow("knob: i 1") << intMessage(knob6, 1) << to(knob6, "1");
    QTest::newRow("knob: i 0") << intMessage(knob6, 0) << to(knob6, "0");
    QTest::newRow("knob: h 1") << message(knob6, ",h", int64(1)) << to(knob6, "1");
    // 2 is a number and so of an accepted type, but lies past the bottom stop. It is judged by
    // range like a float would be.
    QTest::newRow("knob: i 2") << intMessage(knob6, 2) << range;
    QTest::newRow("knob: d infinity") << message(knob6, ",d", float64(infinity)) << range;
    QTest::newRow("knob: d NaN") << message(knob6, ",d", float64(nan)) << range;
    QTest::newRow("knob: T") << message(knob6, ",T") << wrong;
    QTest::newRow("knob: s 0.5") << stringMessage(knob6, "0.5") << wrong;

    QTest::newRow("circles: s CW,CCW")
        << stringMessage("/kelvor/circles", "CW,CCW") << "now: /kelvor/circles=2";
    QTest::newRow("circles: S Ccw,Cw")
        << message("/kelvor/circles", ",S", string("Ccw,Cw")) << "now: /kelvor/circles=3";
    QTest::newRow("circles: S off")
        << message("/kelvor/circles", ",S", string("off")) << "now: /kelvor/circles=4";
    // Case is ignored but spaces are not trimmed, so the text must otherwise match a mode's name
    // exactly.
    QTest::newRow("circles: s cw, ccw with a space")
        << stringMessage("/kelvor/circles", "cw, ccw") << range;
    QTest::newRow("circles: f 0") << floatMessage("/kelvor/circles", 0) << wrong;
    QTest::newRow("state: T") << message("/kelvor/state", ",T") << wrong;
}

// QFETCH reads the row of the test now running, so dispatch() called from here sees the rows of
// valueRule_data() and not its own.
void TestRemoteDispatch::valueRule() {
    dispatch();
}

// Rows for the frame around messages: which time each group gets, that one fault empties the whole
// result, and that sizes and depth are checked before the contents are used.
void TestRemoteDispatch::bundles_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("expected");
    const QByteArray on = intMessage(lamp6, 1);
    const QByteArray lever = intMessage(lever6, 3);
    // 9 is past a lever's last position, 7. The message is readable, so bundles holding it fail by
    // value and not by form.
    const QByteArray bad = intMessage(lever6, 9);

    QTest::newRow("two messages at once")
        << bundle(OscImmediately, {on, lever})
        << "now: " + QString(lamp6) + "=1, " + QString(lever6) + "=3";
    // The lamp's message comes first and is good, yet no trace of it may remain. Otherwise half a
    // bundle would be carried out.
    QTest::newRow("one bad element refuses the whole bundle")
        << bundle(OscImmediately, {on, bad}) << "fault: value out of range";
    // The upper 32 bits of a time tag count seconds, so 5 shifted by 32 is 21474836480.
    QTest::newRow("time tag kept")
        << bundle(5ull << 32, {on}) << "21474836480: " + QString(lamp6) + "=1";
    QTest::newRow("nested bundle later than its outer keeps its own time")
        << bundle(5ull << 32, {on, bundle(6ull << 32, {lever})})
        << "21474836480: " + QString(lamp6) + "=1 | 25769803776: " + QString(lever6) + "=3";
    // A nested bundle gets the later of its own time and its outer's: 5 inside 6 gives 6, which is
    // 25769803776, while 6 inside 5, in the row above, keeps 6.
    QTest::newRow("nested bundle earlier than its outer waits for it")
        << bundle(6ull << 32, {bundle(5ull << 32, {lever})})
        << "25769803776: " + QString(lever6) + "=3";
    // "At once" inside a timed bundle means when the outer one is due, not when the packet
    // arrives.
    QTest::newRow("nested bundle at once runs at its outer's time")
        << bundle(6ull << 32, {bundle(OscImmediately, {lever})})
        << "25769803776: " + QString(lever6) + "=3";
    QTest::newRow("bad element in a nested bundle refuses all")
        << bundle(OscImmediately, {on, bundle(OscImmediately, {bad})})
        << "fault: value out of range";
    // No elements is a valid bundle. It gives no fault and no groups, which describe() shows as an
    // empty text.
    QTest::newRow("empty bundle asks nothing") << bundle(OscImmediately, {}) << "";

    QByteArray pastEnd = bundle(OscImmediately, {on});
    // The name takes 8 bytes and the time tag 8 more, so the first element's size stands at offset
    // 16. Four too many keeps it a multiple of four, and only the check against the packet's end
    // can catch it.
    qToBigEndian<std::int32_t>(on.size() + 4, pastEnd.data() + 16);
    QTest::newRow("element size past the end") << pastEnd << "fault: malformed packet";
    QByteArray oddSize = bundle(OscImmediately, {on});
    // Two less than the true size still lies within the packet, so here the check for multiples of
    // four is the one at work.
    qToBigEndian<std::int32_t>(on.size() - 2, oddSize.data() + 16);
    QTest::newRow("element size not a multiple of four") << oddSize << "fault: malformed packet";
    QTest::newRow("header cut off") << string("#bundle") << "fault: malformed packet";
    // The bundle before it is complete; the appended zero reads as the size of one more element,
    // which cannot hold a message.
    QTest::newRow("element size zero")
        << bundle(OscImmediately, {on}) + int32(0) << "fault: malformed packet";
    // Each turn wraps the packet once more, so this one has nine frames and the one below eight.
    // Eight is the deepest accepted; the limit also bounds how far a reader that calls itself can
    // go.
    QByteArray deep = on;
    for (int i = 0; i < 9; ++i)
        deep = bundle(OscImmediately, {deep});
    QTest::newRow("nested nine deep") << deep << "fault: malformed packet";
    QByteArray eight = on;
    for (int i = 0; i < 8; ++i)
        eight = bundle(OscImmediately, {eight});
    QTest::newRow("nested eight deep") << eight << "now: " + QString(lamp6) + "=1";
}

void TestRemoteDispatch::bundles() {
    QFETCH(QByteArray, packet);
    QFETCH(QString, expected);
    const ConsoleAddresses console;
    QCOMPARE(describe(console, console.translate(packet)), expected);
}

// Patterns are expanded against the addresses that exist. The rows show what each sign matches,
// which patterns are refused for their size, and which are broken in form.
void TestRemoteDispatch::addressAndPatternFaults_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("expected");
    // The underscore before the second star matters: YellowLight1 and YellowLight4 have none, so
    // just panel 6's lamp is left.
    QTest::newRow("lamps of every panel named with a star")
        << intMessage("/kelvor/panel/*/YellowLight_*", 1) << "now: " + QString(lamp6) + "=1";
    QTest::newRow("braces and a question mark")
        << intMessage("/kelvor/panel/{1,3}/YellowLight?", 0)
        << "now: /kelvor/panel/1/YellowLight1=0, /kelvor/panel/3/YellowLight4=0";
    // Panels 4 and 5 have no controls in this table, but their show targets are fixed ones, so
    // patterns reach fixed targets as well.
    QTest::newRow("a range of panels") << intMessage("/kelvor/panel/[4-6]/show", 1)
                                       << "now: /kelvor/panel/4/show=1, /kelvor/panel/5/show=1, "
                                          "/kelvor/panel/6/show=1";
    // A star does not cross a slash. No address is just a panel's number with nothing after it, so
    // this is an unknown address, whereas a pattern of the full form that matches nothing is "no
    // such control".
    QTest::newRow("a star stays within its part")
        << intMessage("/kelvor/panel/*", 1) << "fault: unknown address";
    QTest::newRow("a pattern naming nothing on a panel")
        << intMessage("/kelvor/panel/*/Nothing*", 1) << "fault: no such control";
    // The pattern also matches the lever and the knob, which take no text. The lamp would accept
    // "on", but a message is taken for all its matches or for none.
    QTest::newRow("controls that take other values refuse all")
        << stringMessage("/kelvor/panel/6/*", "on") << "fault: wrong argument types or count";
    // A brace list padded to the limit of 256 characters, and one character past it.
    const QByteArray braces = "/kelvor/panel/6/{,YellowLight_TopLeft}";
    // The frame without padding is 38 characters, so 218 times x fills it to exactly 256. The
    // padding is a first choice that matches nothing, and the lamp is found through the second.
    const QByteArray longest =
        "/kelvor/panel/6/{" + QByteArray(256 - braces.size(), 'x') + ",YellowLight_TopLeft}";
    QTest::newRow("pattern of 256 characters")
        << intMessage(longest, 1) << "now: " + QString(lamp6) + "=1";
    // mid(17) drops everything up to the brace, and the new beginning puts back one x more, giving
    // 257 characters. The pattern would still match the lamp, so the length alone refuses it.
    QTest::newRow("pattern of 257 characters")
        << intMessage("/kelvor/panel/6/{x" + longest.mid(17), 1) << "fault: unknown address";
    // Many stars with letters between them can make a matcher try a vast number of splits. The
    // fault tells that the pattern was refused unmatched: one that had been tried and found
    // nothing would give "no such control".
    QTest::newRow("too many stars")
        << intMessage("/kelvor/panel/6/*a*a*a*a*a*a*a*a*a*", 1) << "fault: unknown address";
    const QString malformed = QStringLiteral("fault: malformed packet");
    QTest::newRow("bracket left open") << intMessage("/kelvor/panel/6/[Yellow", 1) << malformed;
    // After "[!" there is no character left to read. A matcher that steps over the exclamation
    // mark without looking would leave the pattern's end behind.
    QTest::newRow("part ending in [!")
        << intMessage("/kelvor/panel/6/YellowLight_TopLe[!", 1) << malformed;
    QTest::newRow("[! alone") << intMessage("/kelvor/panel/6/[!", 1) << malformed;
    QTest::newRow("brace left open")
        << intMessage("/kelvor/panel/6/{YellowLight_TopLeft", 1) << malformed;
    // The slash divides the pattern before brackets are paired, so the first part holds a set that
    // never closes.
    QTest::newRow("bracket closed only in the next part")
        << intMessage("/kelvor/panel/[6/]show", 1) << malformed;
    // The second choice names a real control, but the unclosed bracket in the first one spoils the
    // whole pattern.
    QTest::newRow("brace holding an open bracket")
        << intMessage("/kelvor/panel/6/{Yellow[,Lever_Left}", 1) << malformed;
    // The set stands for one character that is not a, here the final t of the lamp's name.
    QTest::newRow("negated set closed") << intMessage("/kelvor/panel/6/YellowLight_TopLef[!a]", 1)
                                        << "now: " + QString(lamp6) + "=1";
    QTest::newRow("a closing bracket alone is a character")
        << intMessage("/kelvor/panel/6/YellowLight]?", 1) << "fault: no such control";
}

void TestRemoteDispatch::addressAndPatternFaults() {
    dispatch();
}

// The pointer's height is 8 plus the position times the distance between the zones, rounded: 49 -
// 8 = 41 steps on the short track and 105 - 8 = 97 on the long one. Half of 41 is 20.5, which
// gives 28.5 and so 29.
void TestRemoteDispatch::knobPointerHeight_data() {
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("baseHeight");
    QTest::addColumn<float>("position");
    QTest::addColumn<int>("ty");
    // The drag step's top zone ends at ty 8; its bottom zone begins at 49 on the short track
    // and at 105 on the long one.
    QTest::newRow("short, 0: top zone") << false << 64 << 0.0f << 8;
    QTest::newRow("short, 1/41: first place below the zone") << false << 64 << 1.0f / 41 << 9;
    QTest::newRow("short, halfway: 28.5 rounds up") << false << 64 << 0.5f << 29;
    // 40/41 has no exact float, so the product may fall slightly beside 40. Rounding brings it
    // back to 48, where cutting off the fraction could give 47.
    QTest::newRow("short, 40/41: last place before the stop") << false << 64 << 40.0f / 41 << 48;
    QTest::newRow("short, 1: bottom zone") << false << 64 << 1.0f << 49;
    QTest::newRow("long, 0: top zone") << true << 134 << 0.0f << 8;
    QTest::newRow("long, halfway: 56.5 rounds up") << true << 134 << 0.5f << 57;
    QTest::newRow("long, 1: bottom zone") << true << 134 << 1.0f << 105;
}

void TestRemoteDispatch::knobPointerHeight() {
    QFETCH(bool, large);
    QFETCH(int, baseHeight);
    QFETCH(float, position);
    QFETCH(int, ty);
    QCOMPARE(KnobPointerHeight(large ? KnobSize::Large : KnobSize::Small, baseHeight, position),
             ty);
}

// The way back, from where the knob stands to its position. Between the stops the pointer's height
// is knobTop - baseTop + 7: for 127 on a track at 105 that is 29, and (29 - 8) / 41 is 21/41.
void TestRemoteDispatch::knobPosition_data() {
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("baseTop");
    QTest::addColumn<int>("knobTop");
    QTest::addColumn<float>("position");
    // Panel Six's small track at top 105 and its long track at top 198.
    QTest::newRow("short, top stop") << false << 105 << 107 << 0.0f;
    QTest::newRow("short, pointer at ty 29") << false << 105 << 127 << 21.0f / 41;
    QTest::newRow("short, last place before the stop") << false << 105 << 146 << 40.0f / 41;
    // The bottom stop is the track's top plus its height less 15, or less 29 on the long track:
    // 105 + 64 - 15 = 154, and 198 + 134 - 29 = 303.
    QTest::newRow("short, bottom stop") << false << 105 << 154 << 1.0f;
    QTest::newRow("long, top stop") << true << 198 << 200 << 0.0f;
    QTest::newRow("long, pointer at ty 57") << true << 198 << 248 << 49.0f / 97;
    QTest::newRow("long, bottom stop") << true << 198 << 303 << 1.0f;
}

void TestRemoteDispatch::knobPosition() {
    QFETCH(bool, large);
    QFETCH(int, baseTop);
    QFETCH(int, knobTop);
    QFETCH(float, position);
    const KnobSize size = large ? KnobSize::Large : KnobSize::Small;
    QCOMPARE(KnobPosition(size, baseTop, large ? 134 : 64, knobTop), position);
}

// A position read from a knob and sent back puts the knob where it stood, so a console that
// follows another's replies shows the same places.
void TestRemoteDispatch::knobPositionRoundTripsEveryPlace() {
    for (const KnobSize size : {KnobSize::Small, KnobSize::Large}) {
        const int height = size == KnobSize::Large ? 134 : 64;
        const int baseTop = 100;
        const int bottomStop = baseTop + height - (size == KnobSize::Large ? 29 : 15);
        // Starts at the top stop, 2 below the track's top, and ends before the last 7 places: from
        // there on the pointer is in the bottom zone. On the short track the last top is 141, with
        // the pointer at 48.
        for (int top = baseTop + 2; top < bottomStop - 7; ++top) {
            const int ty =
                KnobPointerHeight(size, height, KnobPosition(size, baseTop, height, top));
            // The drag step takes the pointer's height both within the track and on the panel,
            // hence ty and baseTop + ty. The two must agree or the knob would land elsewhere.
            QCOMPARE(KnobDragStep(size, ty, baseTop + ty, baseTop, height).top, top);
        }
        const int ty =
            KnobPointerHeight(size, height, KnobPosition(size, baseTop, height, bottomStop));
        // The bottom stop is checked by the stop that is reported, since the knob snaps there from
        // the zone and does not follow the pointer.
        QCOMPARE(KnobDragStep(size, ty, baseTop + ty, baseTop, height).stop, KnobStop::Bottom);
    }
}

void TestRemoteDispatch::pendingKeepsLatestInOrderOfLastArrival() {
    PendingChanges pending;
    pending.put({.target = 1, .value = 1});
    pending.put({.target = 2, .value = 1});
    pending.put({.target = 3, .value = 5});
    // The second change of target 1 replaces its value and also moves it behind 2 and 3. Keeping
    // its old place would carry it out before changes that arrived earlier than it did.
    pending.put({.target = 1, .value = 0});
    const std::vector<TargetChange> expected{
        {.target = 2, .value = 1}, {.target = 3, .value = 5}, {.target = 1, .value = 0}};
    QCOMPARE(pending.take(), expected);
    // Taking hands over what was pending and leaves nothing, so a change is not carried out twice.
    QVERIFY(pending.empty());
    QVERIFY(pending.take().empty());
}

void TestRemoteDispatch::pendingStaysOneEntryPerKeyUnderAFlood() {
    PendingChanges pending;
    for (int i = 0; i < 100000; ++i)
        pending.put({.target = i % 3, .value = static_cast<float>(i)});
    // A hundred thousand changes for three targets leave three entries: memory follows the number
    // of targets, not the number of packets.
    QCOMPARE(pending.size(), std::size_t(3));
    // The last three puts are 99997 (key 1), 99998 (key 2) and 99999 (key 0).
    const std::vector<TargetChange> expected{{.target = 1, .value = 99997},
                                             {.target = 2, .value = 99998},
                                             {.target = 0, .value = 99999}};
    QCOMPARE(pending.take(), expected);
}

void TestRemoteDispatch::scheduleTakesAPacketWholeOrNotAtAll() {
    // Three entries are the limit under test. The bytes are ample and a divisor of 1 gives one
    // sender the whole, so neither of those can be the reason for a refusal.
    ChangeSchedule schedule({.entries = 3, .bytes = 1024 * 1024, .shareDivisor = 1});
    auto entry = [](std::int64_t due, int target) {
        return ChangeSchedule::Entry{due, {{.target = target, .value = 1}}, {}};
    };
    QVERIFY(schedule.add({entry(300, 1), entry(100, 2)}));
    // Two more do not fit beside two: neither is taken.
    QVERIFY(!schedule.add({entry(50, 3), entry(200, 4)}));
    // One place was still free, so taking the first of the refused pair would have made this 3.
    QCOMPARE(schedule.size(), std::size_t(2));
    QVERIFY(schedule.add({entry(200, 4)}));
    // The earliest time is 100 although 300 was added first. It would be 50 had anything of the
    // refused packet stayed behind.
    QCOMPARE(schedule.nextDue(), std::optional<std::int64_t>(100));
    QVERIFY(schedule.takeDue(99).empty());
    // An entry due exactly at the given time is taken, and entries come out by time and not by
    // arrival: 100 before 200.
    const std::vector<ChangeSchedule::Entry> due = schedule.takeDue(200);
    QCOMPARE(due.size(), std::size_t(2));
    QCOMPARE(due[0].changes.front().target, 2);
    QCOMPARE(due[1].changes.front().target, 4);
    QCOMPARE(schedule.nextDue(), std::optional<std::int64_t>(300));
}

void TestRemoteDispatch::scheduleBoundedInBytesWithASharePerSender() {
    // A thousand targets at one time, from a sender's address.
    auto entry = [](const char* origin, int targets) {
        // The sender is the address with a port, the origin is the address alone. Shares are
        // counted by origin, so opening more ports gains a sender nothing.
        ChangeSchedule::Entry e{3600000, {}, StateRequest{std::string(origin) + " 9", origin, {}}};
        for (int target = 0; target < targets; ++target)
            e.changes.push_back({.target = target, .value = 1});
        return e;
    };
    const std::size_t big = ChangeSchedule::cost(entry("a", 1000));
    // Room for four and a half big entries, with a quarter of it, a little over one big entry, for
    // each address. So one fits per address, a second does not, and half an entry is left over
    // when four addresses have filled theirs.
    ChangeSchedule schedule({.entries = 100, .bytes = 4 * big + big / 2, .shareDivisor = 4});
    QVERIFY(schedule.add({entry("a", 1000)}));
    // A second from the same address passes its share, whatever the port; others still fit.
    QVERIFY(!schedule.add({entry("a", 1000)}));
    QVERIFY(schedule.add({entry("b", 1000)}));
    QVERIFY(schedule.add({entry("c", 1000)}));
    QVERIFY(schedule.add({entry("d", 1000)}));
    // The whole is full in bytes, though a fifth address has its share left.
    QVERIFY(!schedule.add({entry("e", 1000)}));
    // Ten changes fit in the remaining half, which shows that the refusal above was for size and
    // not for the sender.
    QVERIFY(schedule.add({entry("e", 10)}));
    QVERIFY(schedule.bytes() <= 4 * big + big / 2);
    // A quarter of the entries for each address too.
    for (int i = 0; i < 24; ++i)
        QVERIFY2(schedule.add({entry("f", 1)}), qPrintable(QString::number(i)));
    // A quarter of 100 entries is 25 and 24 are in use. The pair would make 26, so both are
    // refused and the last place stays free for the next line.
    QVERIFY(schedule.add({entry("f", 1), entry("f", 1)}) == false);
    QVERIFY(schedule.add({entry("f", 1)}));
    QVERIFY(!schedule.add({entry("f", 1)}));
    // What fell due leaves its sender's share free again.
    QCOMPARE(schedule.takeDue(3600000).size(), std::size_t(30));
    QCOMPARE(schedule.bytes(), std::size_t(0));
    QVERIFY(schedule.add({entry("a", 1000)}));
}

void TestRemoteDispatch::scheduleKeepsTheLastChangeOfEachTarget() {
    ChangeSchedule schedule;
    ChangeSchedule::Entry flood{100, {}, {}};
    // As "/kelvor/lamps 1" said ten thousand times in one bundle.
    for (int i = 0; i < 10000; ++i)
        flood.changes.push_back({.target = i % 3, .value = static_cast<float>(i)});
    // Repeats are folded into the last change of each target, in the order of those last changes.
    // 9997, 9998 and 9999 leave remainders 1, 2 and 0 by three, which gives the order below.
    QVERIFY(schedule.add({flood}));
    const std::vector<ChangeSchedule::Entry> due = schedule.takeDue(100);
    const std::vector<TargetChange> expected{
        {.target = 1, .value = 9997}, {.target = 2, .value = 9998}, {.target = 0, .value = 9999}};
    QCOMPARE(due.front().changes, expected);
}

void TestRemoteDispatch::stateRequestsOnePerSenderApartFromChanges() {
    StateRequests requests(2);
    QVERIFY(requests.put({"a", "", {}}));
    QVERIFY(requests.put({"b", "", {}}));
    // The table is already full with two senders, but a repeat from one of them needs no new place
    // and is accepted.
    QVERIFY(requests.put({"a", "", {}}));
    QVERIFY(!requests.put({"c", "", {}}));
    const std::vector<StateRequest> taken = requests.take();
    QCOMPARE(taken.size(), std::size_t(2));
    // A repeated request keeps its first place, so asking again neither gains nor costs a sender
    // its turn. PendingChanges moves a repeat to the end instead.
    QCOMPARE(taken[0].sender, std::string("a"));
    QCOMPARE(taken[1].sender, std::string("b"));
    QVERIFY(requests.empty());
    QVERIFY(requests.put({"c", "", {}}));
}

// Answers asked as "address@millisecond:bytes" (address * for changes to a follower), each
// allowed (+) or not (-).
void TestRemoteDispatch::answerBudget_data() {
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four a second to an address")
        << QStringList{"a@0:3000", "a@100:3000", "a@200:3000", "a@300:3000", "a@400:3000"}
        << "++++-";
    // The refusal at 999 and the answer at 1000 pin the edge: the second is over after exactly
    // 1000 milliseconds.
    QTest::newRow("a new second, a new four")
        << QStringList{"a@0:3000", "a@0:3000", "a@0:3000", "a@0:3000", "a@999:3000", "a@1000:3000"}
        << "++++-+";
    QTest::newRow("each address its own four")
        << QStringList{"a@0:10", "a@0:10", "a@0:10", "a@0:10", "b@0:10", "a@0:10"} << "+++++-";
    // 100000 + 100000 + 62144 is 262144, exactly 256 KiB, so the third answer still fits and a
    // single byte more does not.
    QTest::newRow("256 KiB a second in all, whatever the addresses")
        << QStringList{"a@0:100000", "b@0:100000", "c@0:62144", "d@0:1", "d@1000:1"} << "+++-+";
    // 300000 bytes are more than a second's whole allowance and are refused even at the start. The
    // refused answer uses nothing up, so the small one after it passes.
    QTest::newRow("one answer larger than the whole")
        << QStringList{"a@0:300000", "a@0:10"} << "-+";
    QTest::newRow("changes to followers count in the bytes only")
        << QStringList{"*@0:100000", "*@0:100000", "a@0:62144", "*@0:1", "*@1000:1"} << "+++-+";
}

void TestRemoteDispatch::answerBudget() {
    QFETCH(QStringList, asked);
    QFETCH(QString, expected);
    AnswerBudget budget;
    QString allowed;
    for (const QString& ask : asked) {
        const QString address = ask.section(u'@', 0, 0);
        // "a@100:3000" is cut at the @ and then at the colon, giving address a, time 100 and 3000
        // bytes.
        const std::int64_t at = ask.section(u'@', 1).section(u':', 0, 0).toLongLong();
        const std::size_t bytes = ask.section(u':', 1).toULongLong();
        // A star skips the count per address and draws on the shared bytes alone, so changes sent
        // to followers are not held to four a second.
        const bool allow = address == u'*' ? budget.allowBytes(bytes, at)
                                           : budget.allow(address.toStdString(), bytes, at);
        allowed += allow ? u'+' : u'-';
    }
    QCOMPARE(allowed, expected);
}

// Turns of reading every stepMs, each reading so many datagrams of so many bytes in all and
// leaving more waiting (when behind, but for the turn numbered quiet): the system's buffer then.
void TestRemoteDispatch::receiveWindowHoldsATwentiethOfASecondOfReading_data() {
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("turns");
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<int>("payload");
    QTest::addColumn<bool>("behind");
    QTest::addColumn<int>("quiet");
    QTest::addColumn<int>("expected");
    // When nothing is left waiting the buffer was large enough, so its size stays however much is
    // read.
    QTest::newRow("reading that keeps up leaves it")
        << 10 << 100 << 1 << 65000 << false << -1 << ReceiveWindow::Initial;
    // 65 800 bytes in 20 ms: 164 500 in 50 ms.
    QTest::newRow("slow heavy packets: a twentieth of a second of them")
        << 20 << 11 << 1 << 65000 << true << -1 << 164500;
    // The first turn starts the clock and its bytes are not counted. Ten turns therefore span 180
    // ms, short of the 200 needed; eleven span 200 and count ten packets of 65800, or 164500 in 50
    // ms.
    QTest::newRow("measured over a fifth of a second, not less")
        << 20 << 10 << 1 << 65000 << true << -1 << ReceiveWindow::Initial;
    // Turn 5 left nothing waiting, and from there to the last turn is at most 100 ms, too short
    // for a new measurement.
    QTest::newRow("a turn that finds nothing more waiting starts the measuring again")
        << 20 << 11 << 1 << 65000 << true << 5 << ReceiveWindow::Initial;
    // 800 bytes are added for each datagram, so small packets weigh more than their payload: 1000
    // of them make 840000 bytes in 5 ms, or 8.4 million in 50 ms, which is cut to the largest
    // size.
    QTest::newRow("quick small packets: more, up to the largest")
        << 5 << 41 << 1000 << 40000 << true << -1 << ReceiveWindow::Largest;
    // 900 bytes in 200 ms would ask for 225, so the lower bound applies.
    QTest::newRow("a stalled reader: the smallest")
        << 200 << 2 << 1 << 100 << true << -1 << ReceiveWindow::Smallest;
    // 943 717 wanted: within a fifth of the initial size.
    QTest::newRow("a small swing leaves it")
        << 20 << 11 << 2 << 375887 << true << -1 << ReceiveWindow::Initial;
}

void TestRemoteDispatch::receiveWindowHoldsATwentiethOfASecondOfReading() {
    QFETCH(int, stepMs);
    QFETCH(int, turns);
    QFETCH(int, datagrams);
    QFETCH(int, payload);
    QFETCH(bool, behind);
    QFETCH(int, quiet);
    QFETCH(int, expected);
    ReceiveWindow window;
    int asked = 0;
    for (int turn = 0; turn < turns; ++turn) {
        const bool waiting = behind && turn != quiet;
        // turn() gives 0 when the size is to stay and otherwise the new size to ask the system
        // for. The last one asked is kept for the comparison below.
        if (const int size = window.turn((turn + 1) * stepMs, datagrams, payload, waiting))
            asked = size;
    }
    QCOMPARE(window.size(), expected);
    // A size left as it was must not be asked for again, so rows ending at the initial size expect
    // that no request was made.
    QCOMPARE(asked, expected == ReceiveWindow::Initial ? 0 : expected);
}

void TestRemoteDispatch::problemLinesAtMostOncePerSecondPerKindAndAddress() {
    QStringList lines;
    std::int64_t now = 5000;
    // The log gets its output and its clock from outside. Both lambdas refer to the locals, so
    // adding to now moves the log's time without waiting.
    ProblemLog log([&](const std::string& line) { lines << QString::fromStdString(line); },
                   [&] { return now; });
    for (int i = 0; i < 1000; ++i)
        log.report({RemoteProblem::WrongArguments, "/kelvor/lamps ,b"});
    // The same kind for another address, and another kind for the same address.
    log.report({RemoteProblem::WrongArguments, "/kelvor/panel/2/Lever1 ,b"});
    log.report({RemoteProblem::NoSuchPanel, "/kelvor/lamps ,b"});
    // 999 ms later the second is not over, so this report is only counted. With the 999 held back
    // in the loop that makes 1000, the number in the last expected line.
    now += 999;
    log.report({RemoteProblem::WrongArguments, "/kelvor/lamps ,b"});
    now += 1;
    log.report({RemoteProblem::WrongArguments, "/kelvor/lamps ,b"});
    const QStringList expected{
        "kelvor-console: OSC: wrong argument types or count: /kelvor/lamps ,b",
        "kelvor-console: OSC: wrong argument types or count: /kelvor/panel/2/Lever1 ,b",
        "kelvor-console: OSC: no such panel: /kelvor/lamps ,b",
        "kelvor-console: OSC: wrong argument types or count: /kelvor/lamps ,b (1000 more of this "
        "kind ignored before)"};
    QCOMPARE(lines, expected);
}

void TestRemoteDispatch::problemLinesCappedInAllWhateverTheAddress() {
    QStringList lines;
    std::int64_t now = 5000;
    ProblemLog log([&](const std::string& line) { lines << QString::fromStdString(line); },
                   [&] { return now; });
    // Spoofed senders, each with an address of its own: at most the cap a second.
    for (int second = 0; second < 3; ++second) {
        // No address repeats, so the limit per kind and address holds nothing back here. What
        // stops the lines is the cap on all of them together.
        for (int i = 0; i < 10000; ++i)
            log.report({RemoteProblem::UnknownAddress, "/x" + std::to_string(second * 10000 + i)});
        now += 1000;
    }
    QCOMPARE(lines.size(), 3 * ProblemLog::LinesPerSecond);
    // The first line of the next second tells how many were left out in the one before: 10000
    // reports less the lines that were written.
    QVERIFY(lines[ProblemLog::LinesPerSecond].endsWith(
        QStringLiteral("(%1 other problems not named before)")
            .arg(10000 - ProblemLog::LinesPerSecond)));
    // The log's table of addresses stays bounded: a new problem a second later is named.
    log.report({RemoteProblem::Malformed, "junk"});
    // Only the beginning is compared, since the line may end with the count of problems left out
    // in the third second.
    QVERIFY(lines.back().startsWith(QStringLiteral("kelvor-console: OSC: malformed packet: junk")));
}

void TestRemoteDispatch::problemDetailIsOneHarmlessLine() {
    // Control characters are written as \x and two hex digits, so text from a packet cannot start
    // a new log line or send commands to a terminal. The backslash is written that way too, or a
    // sender could imitate such an escape.
    QCOMPARE(PrintableDetail("/kelvor\n\x1b[2J\\"),
             QString("/kelvor\\x0a\\x1b[2J\\x5c").toStdString());
    // The detail is cut to 80 characters and three dots show that something is missing, so a long
    // address cannot fill the log.
    const std::string shown = PrintableDetail(std::string(1000, 'a'));
    QCOMPARE(shown, std::string(80, 'a') + "...");
}

// Runs with a core application and no windows, so the tests need no display. The include below
// brings in the code moc makes for the test class, which must be compiled here because the class
// is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestRemoteDispatch)
#include "tst_remotedispatch.moc"
