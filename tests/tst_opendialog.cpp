/*
 * Drives TOpenDialog through Qt's own file dialog, over a temporary folder of empty files, and
 * checks the settings it opens with and the file name it hands back. Execute holds the caller
 * until the dialog closes, so a case first arms whenDialogOpens with an action and calls Execute
 * after that. The action runs from a timer while Execute waits, types or reads, and leaves its
 * findings in locals captured by reference, which are checked once Execute has returned. The table
 * cases for filters and default extensions call the static helpers directly and open no dialog.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/OpenDialog.h"

// The cases share one folder, filled in initTestCase and not written to by the cases themselves.
// Adding a file there changes what patternIgnoresCase expects to see listed.
class TestOpenDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void nameFilters_data();
    void nameFilters();
    void withDefaultExt_data();
    void withDefaultExt();
    void startsAtFileNameWithTheSettings();
    void confirm_data();
    void confirm();
    void fileMustExistRefusesMissingName();
    void cancelKeepsFileName();
    void patternIgnoresCase();

private:
    // Runs action on the dialog once it is open; a dialog still open after that is rejected,
    // so a failing check cannot leave the test waiting.
    void whenDialogOpens(std::function<void(QFileDialog*)> action);
    TOpenDialog soundDialog(const QString& fileName) const;
    void touch(const QString& name) const;

    // The folder and its contents are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestOpenDialog::initTestCase() {
    // The cases drive Qt's own dialog, whatever the desktop would offer.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_dir.isValid());
    // The extensions differ in case on purpose: withDefaultExt must return the spelling found on
    // disk, and the filter must match all three spellings. notes.txt is there to be filtered out.
    for (const char* name : {"hum.wav", "other.wav", "tone.WAV", "mixed.Wav", "notes.txt"})
        touch(QString::fromLatin1(name));
    // A folder whose name looks like a sound file, to show that completing "album" looks for files
    // and not folders.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("album.wav")));
}

void TestOpenDialog::touch(const QString& name) const {
    QFile file(m_dir.filePath(name));
    // Opening for writing is enough to create the file; it stays empty and is closed when the
    // QFile goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

TOpenDialog TestOpenDialog::soundDialog(const QString& fileName) const {
    TOpenDialog dialog;
    dialog.DefaultExt = QStringLiteral("WAV");
    // Description and pattern alternate, separated by a bar. The upper-case pattern stands against
    // files in lower and mixed case.
    dialog.Filter = QStringLiteral("*.wav sound file|*.WAV");
    dialog.Title = QStringLiteral("Select KELVOR Hum Sound File");
    dialog.FileName = fileName;
    return dialog;
}

// Must be called before Execute, since the timer has to be running already when Execute starts to
// wait. It returns at once; the action comes later.
void TestOpenDialog::whenDialogOpens(std::function<void(QFileDialog*)> action) {
    auto* poll = new QTimer(this);
    // The lambda outlives this call, so it keeps copies of the timer pointer and the action.
    connect(poll, &QTimer::timeout, this, [poll, action] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No modal widget yet, or one that is no file dialog: try again at the next tick.
        if (dialog == nullptr)
            return;
        // Deletion is merely posted here, which is allowed inside the timer's own slot.
        poll->deleteLater();
        // Stopped before the action, because actions process events themselves, as QTRY_VERIFY
        // does; a running timer could fire in there and start the action a second time.
        poll->stop();
        action(dialog);
        // An action that accepted or cancelled the dialog has hidden it already, and its result
        // must not be overridden.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

void TestOpenDialog::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("sound dialog") << "*.wav sound file|*.WAV"
                                  << QStringList{"*.wav sound file (*.WAV)"};
    // Each pair of parts makes one entry, and the semicolon between patterns becomes the space Qt
    // expects: "*.wav;*.aiff" turns into "(*.wav *.aiff)".
    QTest::newRow("two entries, two patterns")
        << "Sounds|*.wav;*.aiff|All files|*.*"
        << QStringList{"Sounds (*.wav *.aiff)", "All files (*.*)"};
    // A description with no partner yields no entry, rather than one with an empty pattern.
    QTest::newRow("description without pattern") << "Sounds" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestOpenDialog::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(TOpenDialog::nameFilters(filter), expected);
}

void TestOpenDialog::withDefaultExt_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension given") << "hum.wav"
                                     << "WAV"
                                     << "hum.wav";
    // A given extension wins over the default even when it differs from it and no such file
    // exists.
    QTest::newRow("extension given, no such file") << "gone.mp3"
                                                   << "WAV"
                                                   << "gone.mp3";
    // The default is "WAV", yet "hum" becomes "hum.wav", because the file on disk decides the
    // spelling of the extension.
    QTest::newRow("file on disk in lower case") << "hum"
                                                << "WAV"
                                                << "hum.wav";
    QTest::newRow("file on disk in upper case") << "tone"
                                                << "WAV"
                                                << "tone.WAV";
    QTest::newRow("file on disk in mixed case") << "mixed"
                                                << "wav"
                                                << "mixed.Wav";
    QTest::newRow("no such file: extension as given") << "missing"
                                                      << "WAV"
                                                      << "missing.WAV";
    // The case of the extension is ignored in the search, that of the base name is not: "HUM" does
    // not find hum.wav and gets the default as written.
    QTest::newRow("the name's own case counts") << "HUM"
                                                << "WAV"
                                                << "HUM.WAV";
    QTest::newRow("a folder is no match") << "album"
                                          << "WAV"
                                          << "album.WAV";
    // With no default extension the name comes back unchanged, although hum.wav lies in the
    // folder.
    QTest::newRow("no default extension") << "hum"
                                          << ""
                                          << "hum";
}

void TestOpenDialog::withDefaultExt() {
    QFETCH(QString, chosen);
    QFETCH(QString, defaultExt);
    QFETCH(QString, expected);
    // Full paths on both sides: the search for an existing file needs the real folder, and the
    // folder part must come through unchanged.
    QCOMPARE(TOpenDialog::withDefaultExt(m_dir.filePath(chosen), defaultExt),
             m_dir.filePath(expected));
}

void TestOpenDialog::startsAtFileNameWithTheSettings() {
    TOpenDialog dialog = soundDialog(m_dir.filePath(QStringLiteral("other.wav")));
    QString title;
    QString directory;
    QStringList selected;
    QStringList filters;
    // This action just reads, so whenDialogOpens rejects the dialog afterwards and Execute must
    // return false.
    whenDialogOpens([&](QFileDialog* shown) {
        title = shown->windowTitle();
        // Folder and selection are both expected to come from the one full path in FileName.
        directory = shown->directory().absolutePath();
        selected = shown->selectedFiles();
        filters = shown->nameFilters();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(title, QStringLiteral("Select KELVOR Hum Sound File"));
    QCOMPARE(directory, QDir(m_dir.path()).absolutePath());
    QCOMPARE(selected, QStringList{m_dir.filePath(QStringLiteral("other.wav"))});
    QCOMPARE(filters, QStringList{QStringLiteral("*.wav sound file (*.WAV)")});
}

void TestOpenDialog::confirm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file name") << "hum.wav"
                               << "hum.wav";
    QTest::newRow("name without extension gets WAV") << "tone"
                                                     << "tone.WAV";
    QTest::newRow("name without extension beside a lower-case file") << "hum"
                                                                     << "hum.wav";
    // The options are those soundDialog leaves in place; without ofFileMustExist added, a name of
    // no file is accepted and completed.
    QTest::newRow("name of no file") << "new hum"
                                     << "new hum.WAV";
    QTest::newRow("name of no file, with extension") << "later.wav"
                                                     << "later.wav";
}

void TestOpenDialog::confirm() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TOpenDialog dialog = soundDialog(m_dir.filePath(QStringLiteral("other.wav")));
    whenDialogOpens([&](QFileDialog* shown) {
        // The object name is that of the edit inside Qt's own dialog, which is why initTestCase
        // turns native dialogs off.
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Inside the lambda a failing check leaves the lambda alone. The dialog is then rejected,
        // and the check on Execute fails as well.
        QVERIFY(edit != nullptr);
        // As for a user: the window is active and the edit has the focus while typing.
        QApplication::setActiveWindow(shown);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // The edit starts with the name from FileName; selecting it makes the typed text replace
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(dialog.Execute());
    QCOMPARE(dialog.FileName, m_dir.filePath(expected));
}

void TestOpenDialog::fileMustExistRefusesMissingName() {
    const QString before = m_dir.filePath(QStringLiteral("other.wav"));
    TOpenDialog dialog = soundDialog(before);
    // Added to the options already set, so the defaults stay in force.
    dialog.Options |= ofFileMustExist;
    bool stayedOpen = false;
    QString refusal;
    whenDialogOpens([&](QFileDialog* shown) {
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        QApplication::setActiveWindow(shown);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("missing.wav"));
        // Qt's dialog explains the refusal in a message box of its own.
        QTimer::singleShot(50, shown, [&refusal] {
            // Runs while keyClick below is still waiting: the message box has its own event loop,
            // so the timer must be started before Return is pressed. With no box open, refusal
            // stays empty and the check on it fails.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refusal = box->text();
                box->close();
            }
        });
        // Returns after the message box has been closed, so the next line tells whether the file
        // dialog outlived the refusal.
        QTest::keyClick(edit, Qt::Key_Return);
        stayedOpen = shown->isVisible();
    });
    QVERIFY(!dialog.Execute());
    QVERIFY(stayedOpen);
    QVERIFY2(refusal.contains(QStringLiteral("missing.wav")), qPrintable(refusal));
    // The refused name must not have reached FileName.
    QCOMPARE(dialog.FileName, before);
}

void TestOpenDialog::cancelKeepsFileName() {
    const QString before = m_dir.filePath(QStringLiteral("other.wav"));
    TOpenDialog dialog = soundDialog(before);
    whenDialogOpens([](QFileDialog* shown) {
        auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit != nullptr);
        // A different name is put in first, so that a cancelled dialog has something it could
        // wrongly hand back.
        edit->setText(QStringLiteral("hum.wav"));
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(dialog.FileName, before);
}

void TestOpenDialog::patternIgnoresCase() {
    TOpenDialog dialog = soundDialog(m_dir.filePath(QStringLiteral("hum.wav")));
    QStringList listed;
    whenDialogOpens([&](QFileDialog* shown) {
        auto* view = shown->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(view != nullptr);
        // Takes the names from the rows beneath the view's root index, which stands for the folder
        // shown; rows are read afresh at each call.
        auto names = [view] {
            QStringList result;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                result << view->model()->index(row, 0, root).data().toString();
            return result;
        };
        // Qt fills the list in the background, so it is polled. Five entries are due: four sound
        // files and the album.wav folder.
        QTRY_VERIFY(names().size() >= 5);
        listed = names();
    });
    // The result does not matter here; the dialog is rejected once the names have been copied.
    dialog.Execute();
    listed.removeAll(QStringLiteral("album.wav"));  // folders are listed too
    listed.sort();
    // Sorting has removed any dependence on the view's order. The outer parentheses keep the macro
    // from splitting the list at its commas.
    QCOMPARE(listed, (QStringList{"hum.wav", "mixed.Wav", "other.wav", "tone.WAV"}));
}

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
