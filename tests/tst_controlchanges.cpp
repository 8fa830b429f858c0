// The one change notification a form raises for its windowless controls, and the layout
// look-up by name that fails at once on a name the tables do not have.
#include "controls/Knobs.h"
#include "controls/Yellow.h"
#include "panels/Layout.h"
#include "panels/Pan4.h"
#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Shape.h"
#include "tests/support/PanelProgram.h"

#include <QWidget>
#include <QtTest>

namespace {

// One report as the form gave it: which control changed, and where.
struct Change {
    TControl* control;
    QRect area;
};

// Records every change a form reports while it lives.
class ChangeLog {
public:
    // The handler holds this object's address, so a log must stay where it was built, neither
    // copied nor moved.
    explicit ChangeLog(TForm* form)
        : m_watch(form->WatchControls([this](TControl* control, const QRect& area) {
              m_changes.append({control, area});
          })) {}
    const QList<Change>& changes() const { return m_changes; }
    // Gathers the areas reported for one control in the order they came, repeats included. The
    // list is empty when the control reported nothing, so a caller that loops over it must check
    // that first.
    QList<QRect> areasOf(const TControl* control) const {
        QList<QRect> areas;
        for (const Change& change : m_changes) {
            if (change.control == control)
                areas.append(change.area);
        }
        return areas;
    }

private:
    QList<Change> m_changes;
    // Declared after the list its handler appends to. Members are destroyed in reverse, so the
    // watch ends while the list still exists.
    TControlWatch m_watch;
};

}  // namespace

// Each test follows one pattern: fetch a panel, bring the control to a known state, start a log,
// change the control and read the log. What happens before the log starts is not recorded, so the
// order of those steps matters.
class ControlChangesTest : public QObject {
    Q_OBJECT

private slots:
    // A new program for each test and each data row keeps one test's lamp and knob states out of
    // the next.
    void init() { m_program = std::make_unique<PanelProgram>(); }
    void cleanup() { m_program.reset(); }

    void lampOnHiddenPanelReportsItsRectangle() {
        TPanelFrame* panel = PanelProgram::panel(1);
        QVERIFY(!panel->Visible());
        auto* lamp = LayoutControl<TYellowLight>(panel, QStringLiteral("YellowLight2"));
        ChangeLog log(panel);
        lamp->Toggle();
        // The second lamp of the first row: left 280, top 100, 32 x 32.
        QVERIFY(!log.areasOf(lamp).isEmpty());
        // Every report must be the lamp's own rectangle, not a larger area. This loop would pass
        // on an empty list, hence the check before it.
        for (const QRect& area : log.areasOf(lamp))
            QCOMPARE(area, QRect(280, 100, 32, 32));
    }

    void unchangedLampReportsNothing() {
        TPanelFrame* panel = PanelProgram::panel(1);
        auto* lamp = LayoutControl<TYellowLight>(panel, QStringLiteral("YellowLight1"));
        // Puts the lamp in the off state before the log starts, so that the second call below is
        // certain to change nothing.
        lamp->TurnOff();
        ChangeLog log(panel);
        lamp->TurnOff();
        QVERIFY(log.changes().isEmpty());
    }

    void knobMoveReportsThePlaceLeftAndThePlaceTaken() {
        TPanelFrame* panel = PanelProgram::panel(6);
        auto* knob = LayoutControl<TKnob>(panel, QStringLiteral("SmallKnob_FarLeft"));
        // Held by value, so it still gives the old place after the knob has moved.
        const QRect before = knob->BoundsRect();
        ChangeLog log(panel);
        knob->SetTop(before.top() + 10);
        const QList<QRect> areas = log.areasOf(knob);
        // Looks for both places among the reports instead of comparing the whole list, so further
        // reports and their order do not matter. Without the old place, a knob's former picture
        // could stay on the form.
        QVERIFY(areas.contains(before));
        QVERIFY(areas.contains(before.translated(0, 10)));
    }

    // A dot inside the twin-circle box reports where it is on the form, past the box's place
    // and its border: the same point the window system shows it at.
    void dotInsideTheBoxReportsFormCoordinates() {
        auto* panel = static_cast<TFormPanel4*>(PanelProgram::panel(4));
        m_program->show(panel);
        TShape* dot = panel->LeftDots[3];
        ChangeLog log(panel);
        panel->LightLeftDot(3);
        const QList<QRect> areas = log.areasOf(dot);
        QVERIFY(!areas.isEmpty());
        // Both points are screen positions, so their difference is the dot's place on the form
        // wherever the window stands. With the form's origin at (200,100) and the dot at
        // (230,150), the expected area starts at (30,50).
        const QPoint onScreen = dot->ClientToScreen(QPoint(0, 0));
        const QPoint formOrigin = panel->Widget()->mapToGlobal(QPoint(0, 0));
        QCOMPARE(areas.first(), QRect(onScreen - formOrigin, dot->BoundsRect().size()));
    }

    void watchersAreToldInTurnUntilTheyStop() {
        TPanelFrame* panel = PanelProgram::panel(2);
        auto* lamp = LayoutControl<TYellowLight>(panel, QStringLiteral("YellowLight1"));
        QStringList heard;
        TControlWatch first = panel->WatchControls(
            [&](TControl*, const QRect&) { heard.append(QStringLiteral("first")); });
        TControlWatch second = panel->WatchControls(
            [&](TControl*, const QRect&) { heard.append(QStringLiteral("second")); });
        lamp->Toggle();
        // One toggle may report more than once, so only the first two entries are compared: the
        // first report must reach both watchers, in the order they registered, before any second
        // report.
        QVERIFY(heard.size() >= 2);
        QCOMPARE(heard.mid(0, 2), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        first.Stop();
        heard.clear();
        lamp->Toggle();
        // Proves that the second watcher still hears the lamp. Without this, the next check would
        // also pass if stopping one watch had ended both.
        QVERIFY(!heard.isEmpty());
        QVERIFY(!heard.contains(QStringLiteral("first")));
        {
            // A watch ends with its handle; one moved away ends with the handle it went to.
            const TControlWatch taken = std::move(second);
            // The handle moved from no longer refers to the form, although the form still exists.
            QVERIFY(!second.FormExists());
            QVERIFY(taken.FormExists());
        }
        // The block above has destroyed the handle that took over the second watch, so nobody is
        // left to hear this toggle.
        heard.clear();
        lamp->Toggle();
        QVERIFY(heard.isEmpty());
    }

    void watchKnowsWhenItsFormIsGone() {
        auto form = std::make_unique<TForm>(nullptr);
        int heard = 0;
        TControlWatch watch = form->WatchControls([&](TControl*, const QRect&) { ++heard; });
        // Raises the notification directly, with no control. That is enough here, as the handler
        // only counts.
        form->ControlChanged(nullptr, QRect(0, 0, 1, 1));
        QCOMPARE(heard, 1);
        QVERIFY(watch.FormExists());
        // Destroys the form while the watch lives on, the reverse of the usual order.
        form.reset();
        QVERIFY(!watch.FormExists());
        // Ending it now touches nothing of the form (the sanitizer build would say).
        watch.Stop();
        QCOMPARE(heard, 1);
    }

    void lookUpByName_data() {
        QTest::addColumn<QString>("name");
        // The two rows fail for different reasons: the first name is missing from the table, the
        // second belongs to a control of another type.
        QTest::newRow("a name no row has") << QStringLiteral("YellowLight_Nowhere");
        QTest::newRow("a knob's track asked for as a lamp") << QStringLiteral("SmallBase_FarLeft");
    }
    void lookUpByName() {
        QFETCH(QString, name);
        TPanelFrame* panel = PanelProgram::panel(6);
        try {
            LayoutControl<TYellowLight>(panel, name);
            QFAIL("the look-up returned");
        } catch (const Exception& error) {
            // The message must name both the control and the form, so that a mistyped name can be
            // traced from the text alone.
            QVERIFY2(error.Message().contains(name), qPrintable(error.Message()));
            QVERIFY2(error.Message().contains(QStringLiteral("FormPanel6")),
                     qPrintable(error.Message()));
        }
    }

    void tableNamingAMissingTrackFailsAtCreation() {
        // The knob refers to a track called SmallBase_Elsewhere, while the only track in the table
        // is SmallBase_Here.
        static constexpr LayoutRow rows[] = {
            smallTrack("SmallBase_Here", 10, 10),
            smallKnob("SmallKnob_Lost", 11, 20, "SmallBase_Elsewhere", KnobStyle::RedSmall),
        };
        TForm form(nullptr);
        form.SetName(QStringLiteral("FormUnderTest"));
        // The exception must come from building the layout, not from a later look-up or the first
        // move of the knob.
        QVERIFY_THROWS_EXCEPTION(Exception, BuildLayout(&form, rows));
    }

private:
    std::unique_ptr<PanelProgram> m_program;
};

QTEST_MAIN(ControlChangesTest)
#include "tst_controlchanges.moc"
