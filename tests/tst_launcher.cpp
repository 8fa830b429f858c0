// The launcher: start-up, its window, menus and buttons, the program-wide behaviours it sets up,
// the exit question, the sound path and the About box.

#include "support/ConsoleFixture.h"
#include "support/PulseSink.h"
#include "support/ToneFile.h"

#include "panels/PanelGeometry.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/BitBtn.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
#include "platform/RegIniFile.h"
#include "platform/Resources.h"
#include "platform/Screen.h"
#include "platform/Timer.h"
#include "shell/Main.h"

#include <QAbstractItemView>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

// Runs the real launcher and its six panels inside the test process and checks them through their
// forms, Qt widgets, menu actions and stored settings. A new ConsoleFixture is built for every
// case and data row, over one temporary settings folder that init() empties first. A case can
// therefore look at the program as built, and then call showLauncher() for the state that comes
// with the window, such as the loaded sound path and the masked panel pictures. Where an action
// opens a modal box, the answer is armed before the action is triggered, because the trigger
// returns only once the box is closed.
class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest knows these three by name: initTestCase() runs once before the cases, while init()
    // and cleanup() run around every case and again around every data row.
    void initTestCase();
    void init();
    void cleanup();

    // The cases run in this order. A slot ending in _data is not a case itself; it supplies the
    // rows for the slot with the same name.
    void startsWithOnlyTheLauncherBuilt();
    void launcherWindow();
    void enlargedLauncherKeepsButtonsInPlace();
    void buttonRow_data();
    void buttonRow();
    void menuTree_data();
    void menuTree();
    void componentsInDeclarationOrder();
    void handCursorOverClientAreas();
    void showGivesPanelsIconAndWhiteCorners();
    void panelButtonsShowAndRaise();
    void hideAllPanelButtonsHidesEveryStrip();
    void exitQuestion_data();
    void exitQuestion();
    void soundPathLoadedWhenShown();
    void unreadableSettingsFolderLeavesPathEmpty();
    void getSoundStoresEveryConfirmation();
    void settingsFileUsesTheLiteralNames();
    void failedSettingsWriteIsReportedAndPathKept();
    void playBufferRefusesOverlongPaths_data();
    void playBufferRefusesOverlongPaths();
    void soundOnTogglesTheCheckMark();
    void aboutShowsTheVersionText();
    void getSoundKeepsThePlayingHum();

private:
    // Held as a member so that the folder outlives the single cases; QTemporaryDir deletes it from
    // disk when the test object goes.
    std::optional<QTemporaryDir> m_config;
    std::unique_ptr<ConsoleFixture> m_console;
};

// The settings store finds its folder once per process, so every case shares one folder
// and starts with it empty.
void LauncherTest::initTestCase() {
    // The cases drive Qt's own file dialog, whatever the desktop would offer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The folder must exist and be named in the environment before init() builds the first
    // fixture, since a later change of the variable would no longer reach the store.
    m_config.emplace();
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void LauncherTest::init() {
    // removeRecursively() deletes the folder itself too, so it is made again under the same path,
    // which the environment variable still names. Both steps come before the fixture, so start-up
    // cannot see settings left by the case before.
    QDir(m_config->path()).removeRecursively();
    QDir().mkpath(m_config->path());
    m_console = std::make_unique<ConsoleFixture>();
}

void LauncherTest::cleanup() {
    // Destroyed here and not by the assignment in init(), which would build the new fixture while
    // the old one still lived. QtTest calls cleanup() after a failed check as well.
    m_console.reset();
}

void LauncherTest::startsWithOnlyTheLauncherBuilt() {
    QCOMPARE(Application->Title(), QStringLiteral("KELVOR Console Simulator"));
    QCOMPARE(Application->MainForm(), MainForm);
    // The application owns the seven forms in creation order.
    QList<TComponent*> forms;
    // The application may own other components besides forms; the cast drops those and keeps the
    // order of the rest.
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        if (dynamic_cast<TForm*>(Application->Components(i)))
            forms << Application->Components(i);
    }
    const QList<TComponent*> expected = {MainForm,   FormPanel1, FormPanel2, FormPanel3,
                                         FormPanel4, FormPanel5, FormPanel6};
    QCOMPARE(forms, expected);
    // Visibility is checked on both sides of showLauncher(): before it no window may be up, after
    // it only the launcher's.
    for (int number = 1; number <= 6; ++number)
        QVERIFY(!PanelByNumber(number)->Window()->isVisible());
    QVERIFY(!MainForm->Window()->isVisible());
    m_console->showLauncher();
    QVERIFY(MainForm->Window()->isVisible());
    for (int number = 1; number <= 6; ++number)
        QVERIFY(!PanelByNumber(number)->Window()->isVisible());
}

void LauncherTest::launcherWindow() {
    m_console->showLauncher();
    QWidget* window = MainForm->Window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Main Console from a Vestrel KELVOR"));
    QCOMPARE(window->pos(), QPoint(204, 110));
    // Widget() is the client area without the menu bar. Its width is exactly the button row: five
    // steps of 52 plus a last button of 49 make 309.
    QCOMPARE(MainForm->Widget()->size(), QSize(309, 33));
    QVERIFY(MainForm->Widget()->font().bold());
    QCOMPARE(MainForm->Widget()->font().pixelSize(), 11);
    // The menu bar takes the desktop's menu font, not the form's.
    QCOMPARE(MainForm->MenuBar()->font(), QApplication::font(MainForm->MenuBar()));
    QVERIFY(MainForm->ShowHint());
    QVERIFY(!window->windowIcon().isNull());
    // The menu bar lies above the client area, which holds nothing but the buttons.
    QVERIFY(MainForm->MenuBar());
    // QRect::bottom() is the last row inside the bar, so the strict comparison lets the two areas
    // touch but not overlap.
    QVERIFY(MainForm->MenuBar()->geometry().bottom() < MainForm->Widget()->geometry().top());
    // Hidden on the form, yet its picture is what the panels carry as their icon once the launcher
    // is shown.
    QVERIFY(!MainForm->Image_Panel_Icon->Visible());
}

void LauncherTest::enlargedLauncherKeepsButtonsInPlace() {
    m_console->showLauncher();
    QWidget* window = MainForm->Window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Measured from the window's corner, so the menu bar's height counts too: a button pushed down
    // by a taller bar would be noticed as well as one moved within the client area. The wait above
    // lets the first layout settle before this is taken.
    const QPoint before = MainForm->BitBtnPanel[3]->Widget()->mapTo(window, QPoint());
    window->resize(window->width() + 200, window->height() + 150);
    // The new size arrives through events, so it is waited for. The added 200 by 150 pixels must
    // go to the client area in full, giving 509 by 183.
    QTRY_COMPARE(MainForm->Widget()->height(), 33 + 150);
    QCOMPARE(MainForm->Widget()->width(), 309 + 200);
    // The row keeps its designed Left and Top in the client area: no centring.
    QCOMPARE(MainForm->BitBtnPanel[3]->Widget()->mapTo(window, QPoint()), before);
    QCOMPARE(MainForm->BitBtnPanel[3]->Widget()->geometry(), QRect(156, 0, 49, 33));
}

void LauncherTest::buttonRow_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    const char* captions[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(captions[i]) << i << QString::fromLatin1(captions[i]);
}

// The index counts from 0 and the component names from 1: index 2 is BitBtnPanel3, with its left
// edge at 104 and its right edge at 153, which leaves a gap of 3 pixels before the next button at
// 156.
void LauncherTest::buttonRow() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    TBitBtn* button = MainForm->BitBtnPanel[index];
    QCOMPARE(button->Name(), QStringLiteral("BitBtnPanel%1").arg(index + 1));
    QCOMPARE(button->BoundsRect(), QRect(52 * index, 0, 49, 33));
    QCOMPARE(button->Caption(), caption);
    QCOMPARE(button->TabOrder(), index);
    // From here on the Qt button itself is asked, to show that caption and bold font reached the
    // widget and are not just stored in the component.
    auto* widget = qobject_cast<QPushButton*>(button->Widget());
    QVERIFY(widget);
    QCOMPARE(widget->text(), caption);
    QVERIFY(widget->font().bold());
}

// The path holds positions counted from 0 at each menu level, and separators take a position too:
// "2/2" is the third entry of the third menu, after Sound On and the line.
void LauncherTest::menuTree_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("File") << "0"
                          << "&File"
                          << "";
    QTest::newRow("Print Setup") << "0/0"
                                 << "P&rint Setup..."
                                 << "Change printer setup";
    QTest::newRow("File separator") << "0/1"
                                    << "-"
                                    << "";
    QTest::newRow("Exit") << "0/2"
                          << "E&xit"
                          << "Exit this application";
    QTest::newRow("Simulation") << "1"
                                << "Simulation"
                                << "";
    QTest::newRow("Random Light Simulation") << "1/0"
                                             << "Random Light Simulation"
                                             << "";
    QTest::newRow("Sound") << "2"
                           << "&Sound"
                           << "";
    QTest::newRow("Sound On") << "2/0"
                              << "&Sound On"
                              << "";
    QTest::newRow("Sound separator") << "2/1"
                                     << "-"
                                     << "";
    QTest::newRow("Get Sound") << "2/2"
                               << "&Get Sound"
                               << "";
    QTest::newRow("Help") << "3"
                          << "&Help"
                          << "";
    QTest::newRow("Visit Web Site") << "3/0"
                                    << "&Visit Web Site"
                                    << "";
    QTest::newRow("Help separator") << "3/1"
                                    << "-"
                                    << "";
    QTest::newRow("About") << "3/2"
                           << "&About..."
                           << "Show program information";
}

void LauncherTest::menuTree() {
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    // Starts at the menu's root item and goes one level down for each number. For "3/2" it takes
    // Help, then skips past Visit Web Site and the line to About.
    TMenuItem* item = MainForm->MainMenu->Items();
    for (const QString& step : path.split(QLatin1Char('/')))
        item = item->Items(step.toInt());
    QCOMPARE(item->Caption(), caption);
    QCOMPARE(item->Hint(), hint);
    QVERIFY(!item->Checked());
    // A caption of "-" makes a line: the item keeps the dash, while its action is a separator with
    // an empty text. For other items the action's text is the caption with its ampersand, which
    // marks the mnemonic letter.
    const bool line = caption == QLatin1String("-");
    QCOMPARE(item->Action()->text(), line ? QString() : caption);
    QCOMPARE(item->Action()->isSeparator(), line);
    QVERIFY(!item->Action()->isChecked());
    QVERIFY(item->Action()->shortcut().isEmpty());
}

// This is the order in which the form owns its components, and it differs from the order on
// screen: Get Sound comes before Sound On here but below it in the menu, and the Help menu's line
// comes last.
void LauncherTest::componentsInDeclarationOrder() {
    QStringList names;
    for (int i = 0; i < MainForm->ComponentCount(); ++i)
        names << MainForm->Components(i)->Name();
    const QStringList expected = {"MainMenu",
                                  "MenuItem_File",
                                  "MenuItem_File_PrintSetup",
                                  "MenuItem_File_N1",
                                  "MenuItem_File_Exit",
                                  "MenuItem_Simulation",
                                  "MenuItem_Simulation_RandomLightSimulation",
                                  "MenuItem_Sound",
                                  "MenuItem_Sound_GetSound",
                                  "MenuItem_Sound_N2",
                                  "MenuItem_Sound_SoundOn",
                                  "MenuItem_Help",
                                  "MenuItem_Help_VisitWebSite",
                                  "MenuItem_Help_About",
                                  "BitBtnPanel1",
                                  "BitBtnPanel2",
                                  "BitBtnPanel3",
                                  "BitBtnPanel4",
                                  "BitBtnPanel5",
                                  "BitBtnPanel6",
                                  "Timer_Random",
                                  "Image_Panel_Icon",
                                  "MenuItem_Help_N1"};
    QCOMPARE(names, expected);
    // The random timer must not run until it is asked for; exitQuestion() switches it on itself.
    QVERIFY(!MainForm->Timer_Random->Enabled());
    QCOMPARE(MainForm->Timer_Random->Interval(), 1200);
}

void LauncherTest::handCursorOverClientAreas() {
    QCOMPARE(Screen->Cursor(), 1);
    const auto hand = Resources::LoadCursor(HInstance, QStringLiteral("CURSOR_HAND"));
    QVERIFY(hand);
    // The hot spot serves as the cursor's mark: the windows below must show a bitmap cursor with
    // the same point, which a standard Qt cursor shape would not pass.
    QCOMPARE(hand->hotSpot(), QPoint(15, 7));
    for (TForm* form : {static_cast<TForm*>(MainForm), static_cast<TForm*>(FormPanel1),
                        static_cast<TForm*>(FormPanel6)}) {
        QCOMPARE(form->Window()->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(form->Window()->cursor().hotSpot(), QPoint(15, 7));
    }
    // A Qt child widget without a cursor of its own takes its parent's, so the bar has to be given
    // the arrow explicitly or the hand would show over the menus.
    QCOMPARE(MainForm->MenuBar()->cursor().shape(), Qt::ArrowCursor);
}

void LauncherTest::showGivesPanelsIconAndWhiteCorners() {
    // Taken from the resource before the launcher is shown, as the picture to compare against
    // after the corners have been painted. Both sides are converted to RGB32 so that equal colours
    // give equal pixel values.
    const QImage original =
        Resources::Image(QStringLiteral("PICTURE_PANEL2")).convertToFormat(QImage::Format_RGB32);
    m_console->showLauncher();
    const QImage icon = MainForm->Image_Panel_Icon->Picture();
    QVERIFY(!icon.isNull());
    const QPolygon shape = PanelShape();
    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* panel = PanelByNumber(number);
        QCOMPARE(panel->Icon(), icon);
        const QImage picture = panel->ImageBase->Picture().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), QSize(594, 358));
        // The corners outside the trapezoid are white.
        for (const QPoint p : {QPoint(0, 0), QPoint(150, 0), QPoint(0, 300), QPoint(593, 0),
                               QPoint(440, 0), QPoint(593, 300)})
            QCOMPARE(QColor(picture.pixel(p)), QColor(Qt::white));
    }
    // Inside the shape the picture is unchanged.
    const QImage masked = FormPanel2->ImageBase->Picture().convertToFormat(QImage::Format_RGB32);
    // Counts pixels that differ from the resource although they lie in the panel's shape and in
    // neither corner mask. The masks are excluded separately because a pixel on a common edge can
    // fall in both a mask and the shape. The colour comparison stands first, so the slower polygon
    // tests run only for changed pixels.
    int changedInside = 0;
    for (int y = 0; y < 358; ++y) {
        for (int x = 0; x < 594; ++x) {
            if (masked.pixel(x, y) != original.pixel(x, y) &&
                shape.containsPoint(QPoint(x, y), Qt::OddEvenFill) &&
                !LeftCornerMask().containsPoint(QPoint(x, y), Qt::OddEvenFill) &&
                !RightCornerMask().containsPoint(QPoint(x, y), Qt::OddEvenFill))
                ++changedInside;
        }
    }
    QCOMPARE(changedInside, 0);
    // Without this a mask that painted nothing in this picture would also give a count of 0.
    QVERIFY(masked != original);
}

void LauncherTest::panelButtonsShowAndRaise() {
    m_console->showLauncher();
    // A real click on the third button, index 2, must bring up panel 3; the check on panel 2
    // catches a button wired one place off.
    QTest::mouseClick(MainForm->BitBtnPanel[2]->Widget(), Qt::LeftButton);
    QVERIFY(FormPanel3->Window()->isVisible());
    QVERIFY(!FormPanel2->Window()->isVisible());
    QCOMPARE(FormPanel3->Window()->pos(), QPoint(0, 0));
    // A second click on a shown panel leaves it where it is and shown.
    FormPanel3->SetLeft(40);
    // The panel was moved to 40 first because it opens at 0: a second click that placed it again
    // would put Left back to 0.
    QTest::mouseClick(MainForm->BitBtnPanel[2]->Widget(), Qt::LeftButton);
    QVERIFY(FormPanel3->Window()->isVisible());
    QCOMPARE(FormPanel3->Left(), 40);
}

void LauncherTest::hideAllPanelButtonsHidesEveryStrip() {
    m_console->showLauncher();
    // The strips are switched on first, so that finding them hidden later is the work of the
    // handler and not the state they started in.
    for (int number = 1; number <= 6; ++number)
        PanelByNumber(number)->ShowButtons(true);
    QVERIFY(Application->OnActivate);
    QVERIFY(Application->OnDeactivate);
    // The handler is called directly, which spares the case from depending on how the desktop
    // hands out focus.
    Application->OnDeactivate(Application);
    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* panel = PanelByNumber(number);
        for (TBitBtn* button :
             {panel->BitBtn_GoLeft, panel->BitBtn_Print, panel->BitBtn_Exit, panel->BitBtn_GoRight})
            QVERIFY(!button->Visible());
        // Only the four buttons go; the Panel_Buttons component that belongs to the strip stays
        // visible.
        QVERIFY(panel->Panel_Buttons->Visible());
    }
    // Activation hides the buttons just as deactivation does, and does not bring them back. One
    // panel is enough to tell.
    FormPanel4->ShowButtons(true);
    Application->OnActivate(Application);
    QVERIFY(!FormPanel4->BitBtn_Print->Visible());
}

// Both ways of leaving, the menu entry and the window's close box, must ask the same question and
// respect either answer.
void LauncherTest::exitQuestion_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("File > Exit, No") << "menu"
                                     << "No" << false;
    QTest::newRow("File > Exit, Yes") << "menu"
                                      << "Yes" << true;
    QTest::newRow("close box, No") << "window"
                                   << "No" << false;
    QTest::newRow("close box, Yes") << "window"
                                    << "Yes" << true;
}

void LauncherTest::exitQuestion() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    m_console->showLauncher();
    // An open panel and a running timer give a No something to preserve; with neither, the checks
    // at the end would prove nothing.
    FormPanel2->Show();
    MainForm->Timer_Random->SetEnabled(true);
    QString caption;
    QString text;
    // Armed before the menu or close call, which does not return while the box is open. The
    // captured locals are still alive when the answer runs.
    answerNextModal([&](QWidget* box) {
        caption = box->windowTitle();
        text = messageText(box);
        clickBoxButton(box, answer);
    });
    if (how == QLatin1String("menu"))
        MainForm->MenuItem_File_Exit->Action()->trigger();
    else
        MainForm->Window()->close();
    // The texts stay empty if no box came up, so these two checks also prove that the question was
    // asked.
    QCOMPARE(caption, QStringLiteral("Confirm"));
    QCOMPARE(text, QStringLiteral("Are you sure you want to exit?"));
    QCOMPARE(MainForm->Window()->isVisible(), !closed);
    // A No leaves every window and timer as it was.
    if (!closed) {
        QVERIFY(FormPanel2->Window()->isVisible());
        QVERIFY(MainForm->Timer_Random->Enabled());
    }
}

void LauncherTest::soundPathLoadedWhenShown() {
    TRegIniFile(QStringLiteral("Software\\Dunmere Company"))
        .WriteString(QString::fromLatin1(SoundSection), QString::fromLatin1(SoundValue),
                     QStringLiteral("/sounds/hum one.wav"));
    // The value is already in the store, yet the path is empty: it is read when the launcher is
    // shown, not when the program is built.
    QVERIFY(MainForm->OpenDialogSoundFile.FileName.isEmpty());
    m_console->showLauncher();
    QCOMPARE(MainForm->OpenDialogSoundFile.FileName, QStringLiteral("/sounds/hum one.wav"));
}

void LauncherTest::unreadableSettingsFolderLeavesPathEmpty() {
    // The running fixture goes first and a new one is built after the folder is blocked, so that
    // start-up itself meets the obstacle. Any existing folder is removed because a file cannot be
    // created under a name a folder holds.
    m_console.reset();
    QDir(m_config->filePath(QStringLiteral("Dunmere Company"))).removeRecursively();
    // A file where the settings folder belongs: the store cannot be opened, start-up goes on.
    QFile blocker(m_config->filePath(QStringLiteral("Dunmere Company")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_console = std::make_unique<ConsoleFixture>();
    m_console->showLauncher();
    QVERIFY(MainForm->Window()->isVisible());
    QVERIFY(MainForm->OpenDialogSoundFile.FileName.isEmpty());
    // A store that cannot be read is passed over silently, unlike a failed write, which
    // failedSettingsWriteIsReportedAndPathKept() expects to be reported.
    QVERIFY(m_console->errors().isEmpty());
}

void LauncherTest::getSoundStoresEveryConfirmation() {
    m_console->showLauncher();
    const QString path = m_config->filePath(QStringLiteral("hum.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The settings file is deleted at the end of each round, so the second round finds the path in
    // the store only if it was written afresh.
    for (int round = 0; round < 2; ++round) {
        QString title;
        answerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            chooseFile(dialog, path);
        });
        MainForm->MenuItem_Sound_GetSound->Action()->trigger();
        QCOMPARE(title, QStringLiteral("Select KELVOR Hum Sound File"));
        QCOMPARE(MainForm->OpenDialogSoundFile.FileName, path);
        // Read through a new store object with an empty default: a value that was not written
        // comes back empty and fails the comparison.
        const QString stored = TRegIniFile(QStringLiteral("Software\\Dunmere Company"))
                                   .ReadString(QString::fromLatin1(SoundSection),
                                               QString::fromLatin1(SoundValue), QString());
        QCOMPARE(stored, path);
        // The second confirmation writes again although the path is the same.
        QFile::remove(
            m_config->filePath(QStringLiteral("Dunmere Company/KELVOR Console Simulator.conf")));
    }
    // A cancel changes neither the store nor the path.
    answerNextModal([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    MainForm->MenuItem_Sound_GetSound->Action()->trigger();
    QCOMPARE(MainForm->OpenDialogSoundFile.FileName, path);
    // The last round deleted the file, so its absence now shows that the cancelled dialog wrote
    // nothing.
    QVERIFY(!QFile::exists(
        m_config->filePath(QStringLiteral("Dunmere Company/KELVOR Console Simulator.conf"))));
}

// The store's names spelt out here, not taken from the program's constants, so a misspelt
// constant cannot pass: the section is the settings file "KELVOR Console Simulator" in the
// folder "Dunmere Company", the value "Continous Sound File" (the file escapes its spaces).
void LauncherTest::settingsFileUsesTheLiteralNames() {
    const QString settingsPath =
        m_config->filePath(QStringLiteral("Dunmere Company/KELVOR Console Simulator.conf"));
    const QByteArray valueLine = "Continous%20Sound%20File=";
    {
        // The inner block closes the file, and so flushes it, before the launcher reads it. In
        // Qt's ini format a key without a group stands under [General].
        QFile handWritten(settingsPath);
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath).absolutePath()));
        QVERIFY(handWritten.open(QIODevice::WriteOnly));
        handWritten.write("[General]\n" + valueLine + "/sounds/hand written.wav\n");
    }
    m_console->showLauncher();
    QCOMPARE(MainForm->OpenDialogSoundFile.FileName, QStringLiteral("/sounds/hand written.wav"));

    // The hand-written file is removed so that the line found further down can only be the
    // program's own.
    QVERIFY(QFile::remove(settingsPath));
    const QString path = m_config->filePath(QStringLiteral("hum.wav"));
    QFile sound(path);
    QVERIFY(sound.open(QIODevice::WriteOnly));
    sound.close();
    answerNextModal([&](QWidget* dialog) { chooseFile(dialog, path); });
    MainForm->MenuItem_Sound_GetSound->Action()->trigger();
    QFile written(settingsPath);
    QVERIFY2(written.open(QIODevice::ReadOnly), "no settings file of that name");
    const QList<QByteArray> lines = written.readAll().split('\n');
    // The whole line is compared, key and path together, and on a mismatch the message shows what
    // the file does hold.
    QVERIFY2(lines.contains(valueLine + QFile::encodeName(path)),
             qPrintable(QStringLiteral("the settings file holds: ") +
                        QString::fromUtf8(lines.join(" | "))));
}

void LauncherTest::failedSettingsWriteIsReportedAndPathKept() {
    // Shown before the file's name is blocked, so that the load finds a plain empty store and only
    // the later write fails.
    m_console->showLauncher();
    // As root a folder cannot be made read-only; a folder in the file's place fails the write.
    QVERIFY(QDir(m_config->path())
                .mkpath(QStringLiteral("Dunmere Company/KELVOR Console Simulator.conf")));
    const QString path = m_config->filePath(QStringLiteral("other.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    answerNextModal([&](QWidget* dialog) { chooseFile(dialog, path); });
    MainForm->MenuItem_Sound_GetSound->Action()->trigger();
    QCOMPARE(m_console->errors(),
             QStringList{QStringLiteral("Failed to set data for 'Continous Sound File'")});
    // The chosen path stays in use for this run even though it could not be stored.
    QCOMPARE(MainForm->OpenDialogSoundFile.FileName, path);
}

// The limit is 512 characters inclusive. The column "played" only says whether a buffer is
// returned; nothing is sounded here.
void LauncherTest::playBufferRefusesOverlongPaths_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("played");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("511 characters") << 511 << true;
    QTest::newRow("512 characters") << 512 << true;
    QTest::newRow("513 characters") << 513 << false;
    QTest::newRow("800 characters") << 800 << false;
}

void LauncherTest::playBufferRefusesOverlongPaths() {
    QFETCH(int, length);
    QFETCH(bool, played);
    // The slash counts towards the length: 513 becomes a slash and 512 letters. The characters are
    // plain ASCII, so the buffer's size in bytes can be compared with the character count.
    const QString path =
        length ? QLatin1Char('/') + QString(length - 1, QLatin1Char('x')) : QString();
    // An empty path is not a refusal: it gives a buffer of size 0, while a path over the limit
    // gives no buffer.
    const std::optional<QByteArray> buffer = SoundPlayBuffer(path);
    QCOMPARE(buffer.has_value(), played);
    if (buffer)
        QCOMPARE(buffer->size(), length);
}

void LauncherTest::soundOnTogglesTheCheckMark() {
    m_console->showLauncher();
    // An empty path still sets the mark: it shows the user's choice, not what is audible.
    TMenuItem* soundOn = MainForm->MenuItem_Sound_SoundOn;
    // The item and its Qt action each hold a check state, and the two must agree after every
    // toggle. The second trigger also leaves the sound switched off.
    soundOn->Action()->trigger();
    QVERIFY(soundOn->Checked());
    QVERIFY(soundOn->Action()->isChecked());
    soundOn->Action()->trigger();
    QVERIFY(!soundOn->Checked());
    QVERIFY(!soundOn->Action()->isChecked());
}

void LauncherTest::aboutShowsTheVersionText() {
    m_console->showLauncher();
    QString caption;
    QString text;
    answerNextModal([&](QWidget* box) {
        caption = box->windowTitle();
        text = messageText(box);
        clickBoxButton(box, QStringLiteral("OK"));
    });
    MainForm->MenuItem_Help_About->Action()->trigger();
    QCOMPARE(caption, QStringLiteral("Information"));
    QVERIFY(text.startsWith(QStringLiteral("KELVOR Console Simulator: ")));
    // The text breaks its lines with carriage returns alone, and the next check keeps line feeds
    // out. What stands between the title and the date is not compared.
    QVERIFY(text.contains(QStringLiteral("\r\rDate: 05/27/1999\r\r")));
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QVERIFY(text.endsWith(QStringLiteral("Press \"OK\" to continue.")));
}

// Get Sound while the hum plays changes only the path: the old hum goes on, with its check
// mark, until Sound On is chosen off and on again, which plays the new file (silence here).
// Heard on a null sink of the case's own; the recording lags the server by less than half a
// second, so each check looks at the second half of a second's recording.
void LauncherTest::getSoundKeepsThePlayingHum() {
    // A machine without a sound server skips the case, but where services are required the same
    // lack is a failure, so the skip cannot hide it there.
    if (PulseSink::serverAddress().isEmpty()) {
        if (PulseSink::servicesRequired())
            QFAIL("a sound server is required");
        QSKIP("no sound server (start one, set PULSE_SERVER)");
    }
    PulseSink sink;
    QString error;
    QVERIFY2(sink.start(&error), qPrintable(error));
    const QString oldHum = m_config->filePath(QStringLiteral("old-hum.wav"));
    const QString newHum = m_config->filePath(QStringLiteral("new-hum.wav"));
    QVERIFY(WriteToneFile(oldHum, 16384));
    // Amplitude 0 writes a silent file, so the two files are told apart simply by whether anything
    // is heard.
    QVERIFY(WriteToneFile(newHum, 0));
    // Returns 1 for sound, 0 for silence and -1 if the recording did not advance by a second
    // within ten. As -1 matches neither expected value, a stalled recording cannot pass for
    // silence. From position S it waits until S + 1000 ms and listens only from S + 500 ms on,
    // past the lag.
    auto heardInLastHalfOfASecond = [&] {
        const qsizetype start = sink.position();
        if (!QTest::qWaitFor([&] { return sink.position() >= start + PulseSink::samplesFor(1000); },
                             10000))
            return -1;
        return sink.firstSound(start + PulseSink::samplesFor(500), sink.position()) >= 0 ? 1 : 0;
    };
    m_console->showLauncher();
    TMenuItem* soundOn = MainForm->MenuItem_Sound_SoundOn;
    // A failed check returns from the function at once, so the hum is stopped by this guard. It
    // toggles only when the mark is set, since a trigger on a silent launcher would start the
    // sound. Declared after the sink, it runs before the sink is destroyed.
    auto silence = qScopeGuard([&] {
        if (soundOn->Checked())
            soundOn->Action()->trigger();
    });

    // Set after showLauncher(), which loads the path from the store, and set directly so that the
    // first dialog of the case is the one under test.
    MainForm->OpenDialogSoundFile.FileName = oldHum;
    soundOn->Action()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sink.firstSound(0, sink.position()) >= 0, 10000);

    answerNextModal([&](QWidget* dialog) {
        // The dialog opens with the old file selected in its list, as a user would find it;
        // the user's click elsewhere clears that before the new name is typed.
        for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
            view->clearSelection();
        chooseFile(dialog, newHum);
    });
    MainForm->MenuItem_Sound_GetSound->Action()->trigger();
    QCOMPARE(MainForm->OpenDialogSoundFile.FileName, newHum);
    QVERIFY(soundOn->Checked());
    // Listening starts only after the dialog has closed, so sound here means that the old hum
    // outlived the change of path.
    QCOMPARE(heardInLastHalfOfASecond(), 1);

    // The first trigger stops the old hum and the second starts the file now named by the path;
    // the mark ends up set again.
    soundOn->Action()->trigger();
    soundOn->Action()->trigger();
    QVERIFY(soundOn->Checked());
    QTRY_COMPARE_WITH_TIMEOUT(sink.streamCount(), 1, 10000);
    QCOMPARE(heardInLastHalfOfASecond(), 0);
    // Silence alone could also mean that nothing is playing. A stream still present after
    // listening shows that the silent new file is what is being played.
    QCOMPARE(sink.streamCount(), 1);
}

// The class is declared in a .cpp file, so the moc output has to be included after it; without it
// the slots could not be found and the class would not link.
QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
