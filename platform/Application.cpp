#include "platform/Application.h"

#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Resources.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QSessionManager>

TApplication* Application = nullptr;

namespace {

const char* const sharedMemoryOff = "QT_XCB_NO_MITSHM";
bool transportChosenHere = false;

}  // namespace

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
    // The X connection is open by now: the setting has done its work here.
    if (transportChosenHere) {
        qunsetenv(sharedMemoryOff);
        transportChosenHere = false;
    }
    if (!Screen)
        new TScreen(this);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The program's main icon marks every window that has none of its own: message boxes and the
    // system dialogs.
    if (Resources::Exists(QStringLiteral("MAINICON"))) {
        const QImage icon = Resources::DecodeIcon(Resources::Data(QStringLiteral("MAINICON")));
        if (!icon.isNull())
            QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    // The session manager asks the main form whether the log-off may proceed.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                     [this](QSessionManager& manager) {
                         if (m_mainForm && manager.allowsInteraction()) {
                             const bool canClose = m_mainForm->CloseQuery();
                             manager.release();
                             if (!canClose)
                                 manager.cancel();
                         }
                     });
}

TApplication::~TApplication() {
    QObject::disconnect(qApp, nullptr, qApp, nullptr);
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::SetTitle(const QString& title) {
    m_title = title;
}

QString TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath();
}

void TApplication::registerForm(TForm* form) {
    if (!m_mainForm)
        m_mainForm = form;
    form->DoCreate();
}

void TApplication::Run() {
    m_running = true;
    m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (m_mainForm)
        m_mainForm->Show();
    QApplication::exec();
    m_running = false;
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TApplication::Terminate() {
    Guard([this] {
        if (OnTerminate)
            OnTerminate(this);
    });
    QCoreApplication::quit();
}

void TApplication::applicationStateChanged(Qt::ApplicationState state) {
    // The events reach the program only through the message loop, once every form exists.
    if (!m_running)
        return;
    const bool active = state == Qt::ApplicationActive;
    if (active == m_active)
        return;
    m_active = active;
    Guard([&] {
        if (active && OnActivate)
            OnActivate(this);
        else if (!active && OnDeactivate)
            OnDeactivate(this);
    });
}

void TApplication::PrepareScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    // Qt applies the user's own factors as they are: round them too.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        if (qEnvironmentVariableIsSet(name))
            qputenv(name, WholeScaleFactors(qEnvironmentVariable(name)).toLocal8Bit());
    }
}

void TApplication::PrepareWindowTransport() {
    if (qEnvironmentVariableIsSet(sharedMemoryOff))
        return;
    qputenv(sharedMemoryOff, "1");
    transportChosenHere = true;
}

QString TApplication::WholeScaleFactors(const QString& factors) {
    QStringList entries = factors.split(QLatin1Char(';'));
    for (QString& entry : entries) {
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const double factor = entry.mid(equals + 1).trimmed().toDouble(&ok);
        if (!ok || !(factor > 0) || factor > 1000)
            continue;
        entry = entry.left(equals + 1) + QString::number(std::max(1, qRound(factor)));
    }
    return entries.join(QLatin1Char(';'));
}

void TApplication::HandleException(const std::exception& error) {
    const auto* platformError = dynamic_cast<const Exception*>(&error);
    ShowException(platformError ? platformError->Message() : QString::fromLocal8Bit(error.what()));
}

void TApplication::ShowException(const QString& message) {
    // The standard box ends the message with a full stop unless it has its own ending.
    QString text = message.trimmed();
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    if (ExceptionHook) {
        ExceptionHook(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok);
    // Its button carries its text only, as every box of the program.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    if (Screen)
        Screen->ApplyCursor(&box);
    box.exec();
}

std::unique_ptr<QCoreApplication> TApplication::CreateQtApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
