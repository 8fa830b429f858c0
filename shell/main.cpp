#include "BuildSettings.h"
#include "platform/Application.h"
#include "platform/Form.h"
#include "remote/RemoteControl.h"
#include "shell/Console.h"
#include "shell/DisplayProbe.h"
#include "shell/RemoteWiring.h"
#include "shell/StartPlan.h"
#include "shell/StartUp.h"
#include "shell/ViewWiring.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>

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

    // The console places and moves its own windows, which a Wayland desktop does not allow a
    // client to do, so it runs through the desktop's X server unless the user chose otherwise.
    // The console view places nothing: it takes the Wayland desktop as it is.
    ViewWiring viewWiring(plan);
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM") &&
        plan.qtPlatform.isEmpty())
        setenv("QT_QPA_PLATFORM", viewWiring.MayUseWayland() ? "wayland;xcb" : "xcb", 1);
    // A platform or display chosen on the command line is Qt's to open and to report on.
    if (plan.qtPlatform.isEmpty() && plan.qtDisplay.isEmpty()) {
        if (const std::string problem = DisplayProblem(); !problem.empty()) {
            std::fprintf(stderr, "kelvor-console: %s\n", problem.c_str());
            return 1;
        }
    }

    TApplication::PrepareScaling();
    TApplication::PrepareWindowTransport();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvor-console"));
    QApplication::setApplicationVersion(QString::fromLatin1(KELVOR_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvor-console"));
    if (!plan.screen.isEmpty() && !StartUp::FindScreen(plan.screen)) {
        return refuse(QStringLiteral("--screen: no screen is named '%1' (screens: %2)")
                          .arg(plan.screen, StartUp::ScreenNames()));
    }

    TApplication application;
    StartPlan startPlan = viewWiring.PlanForStartUp();
    if (TForm::WindowSystemPlacesForms()) {
        QStringList ineffective;
        startPlan = ForWindowSystemPlacement(startPlan, &ineffective);
        if (!ineffective.isEmpty()) {
            std::fprintf(stderr, "kelvor-console: this desktop places the windows itself: %s %s\n",
                         qPrintable(ineffective.join(QStringLiteral(", "))),
                         ineffective.size() == 1 ? "has no effect" : "have no effect");
        }
    }
    StartUp startUp(startPlan);
    CreateConsoleForms();
    if (viewWiring.IsScreenSaver())
        return viewWiring.RunScreenSaver();
    startUp.Prepare();
    QString remoteProblem;
    const std::unique_ptr<RemoteControl> remote = StartRemoteControl(plan, &remoteProblem);
    if (!remoteProblem.isEmpty())
        return refuse(remoteProblem);
    viewWiring.Prepare();
    Application->Run();
    startUp.Finish();
    return 0;
}
