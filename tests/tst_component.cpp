// Ownership of components and the parent links of controls.
#include "platform/Component.h"
#include "platform/Form.h"
#include "platform/Panel.h"
#include "tests/support/PlatformProbe.h"

#include <QtTest>

namespace {

// Writes its name into a shared list when it is destroyed.
class Recorder : public TComponent {
public:
    // The list is only borrowed: it must outlive the recorder, since the destructor still writes
    // to it.
    Recorder(TComponent* owner, const QString& name, QStringList* destroyed)
        : TComponent(owner), m_destroyed(destroyed) {
        SetName(name);
    }
    // This body runs before the TComponent part is torn down, so Name() still works, and a
    // recorder is noted before whatever its base class then destroys.
    ~Recorder() override { m_destroyed->append(Name()); }

private:
    QStringList* m_destroyed;
};

}  // namespace

class TestComponent : public QObject {
    Q_OBJECT

private slots:
    void componentsKeepCreationOrder();
    void ownerDestroysLastCreatedFirst();
    void destroyedComponentLeavesItsOwner();
    // QtTest pairs this slot with findComponent by the _data suffix and runs findComponent once
    // per row, so the two names must change together.
    void findComponent_data();
    void findComponent();
    void designingReachesEveryOwnedComponent();
    void destroyedControlLeavesOwnerAndParent();
    void destroyedControlGivesUpTheCapture();
    void setParentMovesBetweenParents();
    void parentDestroyedBeforeItsChild();
};

void TestComponent::componentsKeepCreationOrder() {
    // Declared before the owner and therefore destroyed after it: the recorders the owner destroys
    // at the end of the scope still find the list alive.
    QStringList destroyed;
    TComponent owner(nullptr);
    auto* a = new Recorder(&owner, "a", &destroyed);
    auto* b = new Recorder(&owner, "b", &destroyed);
    auto* c = new Recorder(&owner, "c", &destroyed);
    QCOMPARE(owner.ComponentCount(), 3);
    QCOMPARE(owner.Components(0), a);
    QCOMPARE(owner.Components(1), b);
    QCOMPARE(owner.Components(2), c);
    QCOMPARE(b->Owner(), &owner);
}

void TestComponent::ownerDestroysLastCreatedFirst() {
    QStringList destroyed;
    {
        // The inner block ends the owner's life early, so the list can be checked afterwards.
        TComponent owner(nullptr);
        auto* a = new Recorder(&owner, "a", &destroyed);
        new Recorder(a, "a.1", &destroyed);
        new Recorder(&owner, "b", &destroyed);
        new Recorder(&owner, "c", &destroyed);
    }
    // The owner's own components go in reverse order of creation: c, b, a. "a.1" belongs to a, and
    // follows it because a notes its name before its base class destroys what it owns.
    QCOMPARE(destroyed, QStringList({"c", "b", "a", "a.1"}));
}

void TestComponent::destroyedComponentLeavesItsOwner() {
    QStringList destroyed;
    TComponent owner(nullptr);
    new Recorder(&owner, "a", &destroyed);
    auto* b = new Recorder(&owner, "b", &destroyed);
    new Recorder(&owner, "c", &destroyed);
    // Deleted directly, not through the owner. If b stayed in the owner's list, the owner would
    // delete it a second time at the end of the test.
    delete b;
    QCOMPARE(owner.ComponentCount(), 2);
    QCOMPARE(owner.Components(0)->Name(), "a");
    // The list closes up without changing order: c moves from index 2 to 1.
    QCOMPARE(owner.Components(1)->Name(), "c");
    QCOMPARE(owner.FindComponent("b"), nullptr);
}

void TestComponent::findComponent_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact name") << "Timer_Random"
                                << "Timer_Random";
    QTest::newRow("names compare without case") << "timer_random"
                                                << "Timer_Random";
    // The start of "Timer_Random", so a search that accepted prefixes would fail here.
    QTest::newRow("unknown name") << "Timer"
                                  << "";
    // Inner is owned by Timer_Random, one level below the owner being searched.
    QTest::newRow("only direct components") << "Inner"
                                            << "";
}

void TestComponent::findComponent() {
    QFETCH(QString, name);
    QFETCH(QString, found);
    QStringList destroyed;
    TComponent owner(nullptr);
    new Recorder(&owner, "BitBtnPanel1", &destroyed);
    auto* timer = new Recorder(&owner, "Timer_Random", &destroyed);
    new Recorder(timer, "Inner", &destroyed);
    TComponent* result = owner.FindComponent(name);
    // A null result becomes a null QString, so rows with and without a match share one comparison.
    QCOMPARE(result ? result->Name() : QString(), found);
}

void TestComponent::designingReachesEveryOwnedComponent() {
    QStringList destroyed;
    TComponent owner(nullptr);
    auto* a = new Recorder(&owner, "a", &destroyed);
    auto* inner = new Recorder(a, "inner", &destroyed);
    owner.SetDesigning(true);
    QVERIFY(a->Designing());
    QVERIFY(inner->Designing());
    // Created after SetDesigning(true), so it can only have the state from its owner, inner.
    auto* later = new Recorder(inner, "later", &destroyed);
    QVERIFY(later->Designing());
    owner.SetDesigning(false);
    QVERIFY(!later->Designing());
}

void TestComponent::destroyedControlLeavesOwnerAndParent() {
    TForm form(nullptr);
    auto* a = new PlatformProbe(&form, "A", {0, 0, 10, 10}, Qt::red, nullptr);
    auto* b = new PlatformProbe(&form, "B", {0, 0, 10, 10}, Qt::red, nullptr);
    QCOMPARE(form.ControlCount(), 2);
    delete a;
    QCOMPARE(form.ControlCount(), 1);
    QCOMPARE(form.Controls(0), b);
    QCOMPARE(form.ComponentCount(), 1);
    // Both probes covered (5, 5), so a stale entry for the deleted one could still be hit here.
    QCOMPARE(form.ControlAtPos({5, 5}), b);
}

void TestComponent::destroyedControlGivesUpTheCapture() {
    TForm form(nullptr);
    auto* a = new PlatformProbe(&form, "A", {0, 0, 10, 10}, Qt::red, nullptr);
    // The capture is static and not tied to a form, so a pointer left in it would dangle after the
    // delete.
    TControl::SetCaptureControl(a);
    delete a;
    QCOMPARE(TControl::CaptureControl(), nullptr);
}

void TestComponent::setParentMovesBetweenParents() {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    auto* a = new PlatformProbe(&form, "A", {0, 0, 10, 10}, Qt::red, nullptr);
    a->SetParent(panel);
    // The form had two controls, the panel and A. Moving A must take it off the form's list as
    // well as add it to the panel's.
    QCOMPARE(form.ControlCount(), 1);
    QCOMPARE(form.Controls(0), panel);
    QCOMPARE(panel->ControlCount(), 1);
    QCOMPARE(a->Parent(), panel);
    // Parent and owner are separate links: the form still destroys A, whatever A is placed on.
    QCOMPARE(a->Owner(), &form);
    a->SetParent(nullptr);
    QCOMPARE(panel->ControlCount(), 0);
}

void TestComponent::parentDestroyedBeforeItsChild() {
    // The child is owned elsewhere, so it outlives the panel it was placed on.
    TComponent owner(nullptr);
    // Without an owner, the panel has to be deleted by the test itself.
    auto* panel = new TPanel(nullptr);
    auto* a = new PlatformProbe(panel, "A", {0, 0, 10, 10}, Qt::red, nullptr);
    // With no parent, A can be reached by the panel's destructor only as an owned component.
    a->SetParent(nullptr);
    auto* b = new TPanel(&owner);
    b->SetParent(panel);
    auto* c = new PlatformProbe(b, "C", {0, 0, 10, 10}, Qt::red, nullptr);
    delete panel;  // destroys A, its own component; B stays with its owner
    // The dying panel must clear this link, or B would keep a pointer to freed memory and use it
    // when it is deleted below.
    QCOMPARE(b->Parent(), nullptr);
    QCOMPARE(c->Parent(), b);
    // Takes C with it, which B owns, and removes B from the owner's list, leaving it nothing to
    // destroy.
    delete b;
    QCOMPARE(owner.ComponentCount(), 0);
}

QTEST_MAIN(TestComponent)
#include "tst_component.moc"
