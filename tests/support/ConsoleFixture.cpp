#include "ConsoleFixture.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

ConsoleFixture::ConsoleFixture()
    : m_application(std::make_unique<TApplication>()), m_errors(std::make_shared<QStringList>()) {
    Application->ExceptionHook = [errors = m_errors](const QString& text) { errors->append(text); };
    CreateConsoleForms();
}

ConsoleFixture::~ConsoleFixture() {
    m_application.reset();
    ForgetConsoleForms();
}

void ConsoleFixture::showLauncher() {
    MainForm->Show();
}

void answerNextModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
        }
    });
    timer->start();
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
