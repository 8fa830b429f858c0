// Message boxes: captions by type, default and Escape buttons, line breaks, the plain box.
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Hands the next message box to answer once it is open and modal.
class BoxAnswer {
public:
    // Must be created before the call that opens the box, because that call returns only once the
    // box is answered. The timer ticks every 10 ms inside the box's own event loop and passes over
    // any moment when no message box is the active modal widget.
    explicit BoxAnswer(std::function<void(QMessageBox*)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Stopped before the answer runs, so one object answers one box, and a tick that
                // comes while the answer handles events cannot answer it twice.
                m_poll.stop();
                m_answer(box);
            }
        });
        m_poll.start(10);
    }

private:
    QTimer m_poll;
    std::function<void(QMessageBox*)> m_answer;
};

// A style that puts icons on dialog buttons, as some desktops' styles do.
class ButtonIconStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Changes this one hint and leaves all others to the base style, so the buttons differ in
        // nothing but the wish for icons.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

// The tests open real modal boxes. Each sets up a BoxAnswer first, whose function notes what the
// box shows and then closes it, and checks the notes after the call has returned. An answer that
// left its box open would hang the test.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void captionFollowsTheType_data();
    void captionFollowsTheType();
    void answers_data();
    void answers();
    void carriageReturnsBreakLines();
    void showMessageIsCaptionedWithTheTitle();
    void boxCarriesTheProgramIcon();
    void buttonsCarryTextOnly_data();
    void buttonsCarryTextOnly();

private:
    std::unique_ptr<TApplication> m_app;
};

void TestDialogs::init() {
    m_app = std::make_unique<TApplication>();
    // The plain box takes its caption from this title; the typed boxes have captions of their own.
    m_app->SetTitle("KELVOR Console Simulator");
}

void TestDialogs::cleanup() {
    m_app.reset();
}

void TestDialogs::captionFollowsTheType_data() {
    QTest::addColumn<TMsgDlgType>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("confirmation") << TMsgDlgType::mtConfirmation << "Confirm"
                                  << QMessageBox::Question;
    QTest::newRow("information") << TMsgDlgType::mtInformation << "Information"
                                 << QMessageBox::Information;
    QTest::newRow("warning") << TMsgDlgType::mtWarning << "Warning" << QMessageBox::Warning;
    QTest::newRow("error") << TMsgDlgType::mtError << "Error" << QMessageBox::Critical;
}

void TestDialogs::captionFollowsTheType() {
    QFETCH(TMsgDlgType, type);
    QFETCH(QString, caption);
    QFETCH(QMessageBox::Icon, icon);
    QString seen;
    // Starts at a value no row expects, so an icon that was never read cannot pass.
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    BoxAnswer answer([&](QMessageBox* box) {
        seen = box->windowTitle();
        seenIcon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(MessageDlg("text", type, mbOK, 0), mrOk);
    QCOMPARE(seen, caption);
    QCOMPARE(seenIcon, icon);
}

void TestDialogs::answers_data() {
    QTest::addColumn<TMsgDlgButtons>("buttons");
    // The key to press, or 0 to close the box without one.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter takes Yes, the default")
        << TMsgDlgButtons(mbYes | mbNo) << int(Qt::Key_Return) << mrYes;
    QTest::newRow("Escape answers No")
        << TMsgDlgButtons(mbYes | mbNo) << int(Qt::Key_Escape) << mrNo;
    QTest::newRow("closing the box answers No") << TMsgDlgButtons(mbYes | mbNo) << 0 << mrNo;
    QTest::newRow("Escape answers Cancel when there is one")
        << TMsgDlgButtons(mbYes | mbNo | mbCancel) << int(Qt::Key_Escape) << mrCancel;
    // With OK as the only button, Escape still has an answer to give, and it is the same as
    // pressing OK.
    QTest::newRow("Escape on a lone OK") << TMsgDlgButtons(mbOK) << int(Qt::Key_Escape) << mrOk;
}

void TestDialogs::answers() {
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(int, key);
    QFETCH(int, result);
    BoxAnswer answer([&](QMessageBox* box) {
        // Key 0 takes the other branch and closes the box as its title bar would, which must give
        // the same result as Escape: mrNo for Yes and No.
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    QCOMPARE(MessageDlg("Are you sure you want to exit?", TMsgDlgType::mtConfirmation, buttons, 0),
             result);
}

void TestDialogs::carriageReturnsBreakLines() {
    // Two carriage returns in a row make an empty line, so the box must show two line feeds, while
    // the property keeps the message exactly as it was passed.
    const QString message = "BitBtn_Print\r\rTBitBtn";
    QString shown;
    QString kept;
    BoxAnswer answer([&](QMessageBox* box) {
        shown = box->text();
        kept = box->property(MessageTextProperty).toString();
        box->accept();
    });
    ShowMessage(message);
    QCOMPARE(shown, "BitBtn_Print\n\nTBitBtn");
    QCOMPARE(kept, message);
}

void TestDialogs::showMessageIsCaptionedWithTheTitle() {
    QString caption;
    int buttons = 0;
    BoxAnswer answer([&](QMessageBox* box) {
        caption = box->windowTitle();
        // Counted while the box is open, since it may be gone once the call returns.
        buttons = box->buttons().size();
        QTest::keyClick(box, Qt::Key_Return);
    });
    ShowMessage("text");
    QCOMPARE(caption, "KELVOR Console Simulator");
    QCOMPARE(buttons, 1);
}

// A box has no icon of its own in its title bar; it shows the program's, not the desktop's
// stand-in for a window without one.
void TestDialogs::boxCarriesTheProgramIcon() {
    // The expected picture is decoded from the program's own resource. The null check keeps two
    // empty images from comparing equal.
    const QImage mainIcon = Resources::DecodeIcon(Resources::Data(QStringLiteral("MAINICON")));
    QVERIFY(!mainIcon.isNull());
    QImage seen;
    BoxAnswer answer([&](QMessageBox* box) {
        // Asks for the resource's own size, so that no scaling comes between the two pictures.
        // Both are later converted to one format, leaving only the pixels to differ.
        seen = box->windowIcon().pixmap(mainIcon.size()).toImage();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(MessageDlg("text", TMsgDlgType::mtInformation, mbOK, 0), mrOk);
    QCOMPARE(seen.convertToFormat(QImage::Format_ARGB32),
             mainIcon.convertToFormat(QImage::Format_ARGB32));
}

void TestDialogs::buttonsCarryTextOnly_data() {
    QTest::addColumn<bool>("plain");
    QTest::addColumn<TMsgDlgButtons>("buttons");
    // ShowMessage takes no button set, so in this row the set has no effect on the box.
    QTest::newRow("the plain box's OK") << true << TMsgDlgButtons(mbOK);
    QTest::newRow("Yes and No") << false << TMsgDlgButtons(mbYes | mbNo);
    QTest::newRow("OK and Cancel") << false << TMsgDlgButtons(mbOK | mbCancel);
}

void TestDialogs::buttonsCarryTextOnly() {
    QFETCH(bool, plain);
    QFETCH(TMsgDlgButtons, buttons);
    // Setting a style deletes the one before.
    const QString previous = QApplication::style()->name();
    // The application takes ownership of the new style. The old one is gone after this, which is
    // why its name was kept and not a pointer to it.
    QApplication::setStyle(new ButtonIconStyle);
    QStringList withIcons;
    int seen = 0;
    BoxAnswer answer([&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons()) {
            // Counts the buttons looked at, because a box without any would leave the list of
            // icons empty and pass.
            ++seen;
            if (!button->icon().isNull())
                withIcons.append(button->text());
        }
        box->close();
    });
    if (plain)
        ShowMessage("text");
    else
        MessageDlg("text", TMsgDlgType::mtConfirmation, buttons, 0);
    // Put back before the checks: a failed check returns from the function at once, and the icon
    // style would stay on for the following rows.
    QApplication::setStyle(QStyleFactory::create(previous));
    QVERIFY(seen > 0);
    // Comparing lists instead of a flag makes a failure print the captions of the buttons that had
    // icons.
    QCOMPARE(withIcons, QStringList());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
