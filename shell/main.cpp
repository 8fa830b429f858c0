#include "shell/Main.h"
#include "BuildSettings.h"
#include "mqtt/MqttControl.h"
#include "platform/Application.h"
#include "platform/DisplayProbe.h"
#include "platform/Form.h"
#include "remote/RemoteControl.h"
#include "shell/Console.h"
#include "shell/LauncherActions.h"
#include "shell/MqttWiring.h"
#include "shell/QuitSignals.h"
#include "shell/RemoteWiring.h"
#include "shell/ScreenChoice.h"
#include "shell/StartPlan.h"
#include "shell/StartUp.h"
#include "shell/ViewWiring.h"
#include "shell/WebWiring.h"
#include "shell/WindowSystemPlacement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Problems with the command line: one line, and the status that says so.
constexpr int usageStatus = 2;

int refuse(const QString& problem) {
    std::fprintf(stderr, "kelvor-console: %s\n", qPrintable(problem));
    return usageStatus;
}

// What the plan names outside the program, checked before anything is shown.
QString fileProblem(const StartPlan& plan) {
    if (!plan.humFile.isEmpty() && !QFileInfo(plan.humFile).isFile())
        return QStringLiteral("--hum-file: '%1' is no file").arg(plan.humFile);
    return {};
}

// The console places and moves its own windows, which a Wayland desktop does not allow a client
// to do, so it runs through the desktop's X server unless the user chose otherwise. The console
// view places nothing: it takes the Wayland desktop as it is.
void choosePlatform(const StartPlan& plan, const ViewWiring& viewWiring) {
    if (plan.qtPlatform.isEmpty())
        PreferXServer(viewWiring.MayUseWayland());
}

// Why no window can be shown, or an empty text. A platform chosen on the command line is Qt's
// to open and to report on; a display chosen there is looked at as DISPLAY would be.
std::string displayProblem(const StartPlan& plan) {
    if (!plan.qtPlatform.isEmpty())
        return {};
    return DisplayProblem(plan.qtDisplay.toLocal8Bit().toStdString());
}

// Qt's own messages while the program checks what it was given: held back, so that a refusal
// is the one line it prints, and shown as Qt would once the checks have passed (or at once
// before Qt gives up).
class HeldQtMessages {
public:
    HeldQtMessages() { previous() = qInstallMessageHandler(&HeldQtMessages::hold); }
    ~HeldQtMessages() { qInstallMessageHandler(previous()); }
    HeldQtMessages(const HeldQtMessages&) = delete;
    HeldQtMessages& operator=(const HeldQtMessages&) = delete;

    void Release() {
        qInstallMessageHandler(previous());
        showHeld();
    }

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    static std::vector<Held>& held() {
        static std::vector<Held> messages;
        return messages;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void showHeld() {
        const QtMessageHandler handler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(handler);
        for (const Held& message : held()) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
            qt_message_output(message.type, context, message.text);
        }
        held().clear();
    }
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg) {
            held().push_back({type, QByteArray(context.category), text});
            return;
        }
        qInstallMessageHandler(previous());
        showHeld();
        qt_message_output(type, context, text);
    }
};

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("kelvor-console"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(KELVOR_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvor-console"));
}

// The plan for the panels' start-up, told where the desktop places the windows itself.
StartPlan planForDesktop(const ViewWiring& viewWiring) {
    StartPlan plan = viewWiring.PlanForStartUp();
    if (!TForm::WindowSystemPlacesForms())
        return plan;
    QStringList ineffective;
    plan = ForWindowSystemPlacement(plan, &ineffective);
    if (!ineffective.isEmpty()) {
        std::fprintf(stderr, "kelvor-console: this desktop places the windows itself: %s %s\n",
                     qPrintable(ineffective.join(QStringLiteral(", "))),
                     ineffective.size() == 1 ? "has no effect" : "have no effect");
    }
    return plan;
}

// The console's forms made and the plan's rooms wired; the message loop runs until the end.
int runConsole(const StartPlan& plan, ViewWiring& viewWiring, std::string mqttPassword) {
    TApplication application;
    StartUp startUp(planForDesktop(viewWiring));
    CreateConsoleForms();
    const LauncherActions launcher = LauncherActionsOf(MainForm);
    if (viewWiring.IsScreenSaver())
        return viewWiring.RunScreenSaver(launcher);
    startUp.Prepare(launcher);
    QString remoteProblem;
    const std::unique_ptr<RemoteControl> remote =
        StartRemoteControl(plan, launcher, &remoteProblem);
    if (!remoteProblem.isEmpty())
        return refuse(remoteProblem);
    WebWiring webWiring;
    QString webProblem;
    if (!webWiring.Start(plan, remote.get(), &webProblem))
        return refuse(webProblem);
    const std::unique_ptr<MqttControl> mqtt = StartMqtt(plan, launcher, std::move(mqttPassword));
    // A console on a broker ends on a signal as from its menu: offline on its status topic. So
    // does a stage: the desktop's screen saver is let go. With --remember the start-up does it.
    std::unique_ptr<QuitSignals> quitSignals;
    if ((mqtt || plan.stage) && !plan.remember)
        quitSignals = std::make_unique<QuitSignals>([] { QCoreApplication::exit(0); });
    viewWiring.Prepare(startUp, launcher);
    Application->Run();
    if (mqtt)
        mqtt->finish();
    startUp.Finish();
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartPlanOutcome outcome = ParseStartPlan(arguments);
    switch (outcome.action) {
        case StartPlanOutcome::Action::Help:
        case StartPlanOutcome::Action::Version:
            std::fputs(qPrintable(outcome.text), stdout);
            return 0;
        case StartPlanOutcome::Action::Refuse:
            return refuse(outcome.text);
        case StartPlanOutcome::Action::Run:
            break;
    }
    const StartPlan& plan = outcome.plan;
    if (const QString problem = fileProblem(plan); !problem.isEmpty())
        return refuse(problem);
    std::string mqttPassword;
    if (const QString problem = ReadMqttSecrets(plan, &mqttPassword); !problem.isEmpty())
        return refuse(problem);
    ViewWiring viewWiring(plan);
    choosePlatform(plan, viewWiring);
    if (const std::string problem = displayProblem(plan); !problem.empty()) {
        std::fprintf(stderr, "kelvor-console: %s\n", problem.c_str());
        return 1;
    }
    TApplication::PrepareScaling();
    TApplication::PrepareWindowTransport();
    HeldQtMessages heldMessages;
    const std::unique_ptr<QCoreApplication> app = TApplication::CreateQtApplication(argc, argv);
    nameApplication();
    if (!plan.screen.isEmpty() && !FindScreen(plan.screen)) {
        return refuse(QStringLiteral("--screen: no screen is named '%1' (screens: %2)")
                          .arg(plan.screen, ScreenNames()));
    }
    heldMessages.Release();
    return runConsole(plan, viewWiring, std::move(mqttPassword));
}
