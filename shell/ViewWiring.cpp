#include "shell/ViewWiring.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "platform/PictureWindow.h"
#include "shell/QuitSignals.h"
#include "shell/ScreenChoice.h"
#include "shell/Stage.h"
#include "shell/StartUp.h"
#include "shell/WindowId.h"
#include "view/ConsoleView.h"
#include "view/ForeignWindowView.h"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// A screen saver shows the circles turning even when no mode is chosen: mirror images.
constexpr std::uint8_t screenSaverCircles = 2;

}  // namespace

ViewWiring::ViewWiring(const StartPlan& plan) : m_plan(plan) {}

ViewWiring::~ViewWiring() = default;

bool ViewWiring::MayUseWayland() const {
    return m_plan.view && !IsScreenSaver();
}

StartPlan ViewWiring::PlanForStartUp() const {
    StartPlan plan = m_plan;
    if (m_plan.view && m_plan.stage) {
        plan.show.clear();
        plan.showGiven = true;
    }
    return plan;
}

std::uint32_t ViewWiring::targetWindow(const StartPlan& plan, QString* problem) {
    if (plan.windowId)
        return *plan.windowId;
    if (!plan.root)
        return 0;
    if (qEnvironmentVariableIsSet("XSCREENSAVER_WINDOW")) {
        const QString named = qEnvironmentVariable("XSCREENSAVER_WINDOW");
        if (const auto id = ParseWindowId(named))
            return *id;
        *problem = QStringLiteral("XSCREENSAVER_WINDOW: '%1' is no X window id").arg(named);
        return 0;
    }
    const std::uint32_t root = ForeignWindowView::RootWindow();
    if (!root)
        *problem = QStringLiteral("-root needs an X display");
    return root;
}

void ViewWiring::Prepare(StartUp& startUp, const LauncherActions& launcher) {
    m_launcher = launcher;
    if (!m_plan.view)
        return;
    // Closed, the view comes back from the launcher: an item of this run's own.
    m_launcher.addSimulationItem(
        QStringLiteral("MenuItem_Simulation_ConsoleView"), QStringLiteral("&Console View"),
        QStringLiteral("Show the whole console in one window"), [this] { showView(); });
    // After the console's start-up and the start plan's own steps, as a user's first act would
    // be.
    if (m_plan.stage)
        startUp.OnStageOpen = [this](TStage* stage) { openView(stage); };
    else
        QTimer::singleShot(0, qApp, [this] { Guard([this] { openView(nullptr); }); });
}

void ViewWiring::openView(TStage* stage) {
    m_stage = stage;
    m_view = std::make_unique<ConsoleView>(AllPanels());
    QScreen* screen = ChosenScreen(m_plan.screen);
    TPictureWindow& window = m_view->Window();
    if (!m_stage) {
        if (screen) {
            const QSize size = ConsoleView::PreferredSize(screen->availableGeometry().size());
            window.SetClientSize(size.width(), size.height());
        }
        window.Show();
        return;
    }
    // On a stage the view fills the stage's screen and shares its pointer and keys.
    if (screen) {
        window.SetScreen(screen);
        window.SetBounds(screen->geometry());
    }
    window.ShowFullScreen();
    m_stage->HoldWindow(window);
}

void ViewWiring::showView() {
    if (!m_view)
        return;
    TPictureWindow& window = m_view->Window();
    if (m_stage)
        window.ShowFullScreen();
    else
        window.ShowNormal();
    window.BringToFront();
}

void ViewWiring::startShow() {
    m_launcher.setLights(true);
    FormPanel4->ModeItem(m_plan.circles.value_or(screenSaverCircles))->Click();
}

int ViewWiring::RunScreenSaver(const LauncherActions& launcher) {
    m_launcher = launcher;
    // From the first picture on, a signal ends the run cleanly: the root gets its background
    // back.
    m_quitSignals = std::make_unique<QuitSignals>([] { QCoreApplication::quit(); });
    QString problem;
    const std::uint32_t window = targetWindow(m_plan, &problem);
    if (window) {
        m_foreign = std::make_unique<ForeignWindowView>(AllPanels(), window);
        if (!m_foreign->Start(&problem))
            m_foreign.reset();
    }
    if (!m_foreign) {
        std::fprintf(stderr, "kelvor-console: %s\n", qPrintable(problem));
        return 1;
    }
    m_foreign->OnWindowGone = [] { QCoreApplication::quit(); };
    startShow();
    // No launcher: the loop runs with nothing of the program's own on screen.
    QCoreApplication::exec();
    m_foreign.reset();
    return 0;
}
