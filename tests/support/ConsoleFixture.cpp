#include "ConsoleFixture.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

ConsoleFixture::ConsoleFixture()
    : m_application(std::make_unique<TApplication>()), m_errors(std::make_shared<QStringList>()) {
    Application->ExceptionHook = [errors = m_errors](const QString& text) { errors->append(text); };
    CreateConsoleForms();
}

ConsoleFixture::~ConsoleFixture() {
    // An answer whose modal never came must not answer the next case's modal with this case's
    // captured locals.
    const QList<QTimer*> pending = qApp->findChildren<QTimer*>(QStringLiteral("kelvorModalAnswer"),
                                                               Qt::FindDirectChildrenOnly);
    if (!pending.isEmpty())
        qWarning("%d modal answer(s) left unused", static_cast<int>(pending.size()));
    qDeleteAll(pending);
    m_application.reset();
    ForgetConsoleForms();
}

void ConsoleFixture::showLauncher() {
    MainForm->Show();
}

void answerNextModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("kelvorModalAnswer"));
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->setObjectName(QString());  // used
        timer->deleteLater();
        fn(modal);
        // A modal that fn failed to end would hold the test in its loop until the watchdog
        // kills the whole suite; end it after a grace period so the case fails on its own.
        QTimer::singleShot(5000, modal, [modal] {
            if (QApplication::activeModalWidget() != modal)
                return;
            qWarning("the test left a modal window open; rejecting it");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
    });
    timer->start();
}

void chooseFile(QWidget* dialog, const QString& path) {
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    QVERIFY2(fileDialog, "the modal window is not a file dialog");
    // selectFile() leaves the name edit alone while it has the focus, and the dialog's model
    // loads folders in the background: type the whole path as a user would instead.
    auto* edit = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(edit, "the file dialog has no name edit");
    edit->setText(path);
    QCOMPARE(fileDialog->selectedFiles(), QStringList{path});
    static_cast<QDialog*>(fileDialog)->accept();  // QFileDialog::accept, which checks the name
}

QString messageText(QWidget* box) {
    return box->property(MessageTextProperty).toString();
}

void clickBoxButton(QWidget* box, const QString& caption) {
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (button->text().remove(QLatin1Char('&')) == caption) {
            button->click();
            return;
        }
    }
}
