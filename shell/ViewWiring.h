#pragma once

#include "shell/LauncherActions.h"
#include "shell/StartPlan.h"

#include <QString>
#include <memory>

class ConsoleView;
class ForeignWindowView;
class QuitSignals;
class StartUp;
class TStage;

// The console view's part of start-up: which platform the run may use, the plan left for the
// panels' start-up, the view window once the console's own start-up is done, and the
// screen-saver run that draws into another program's window with nothing else on screen.
class ViewWiring {
public:
    explicit ViewWiring(const StartPlan& plan);
    ~ViewWiring();
    ViewWiring(const ViewWiring&) = delete;
    ViewWiring& operator=(const ViewWiring&) = delete;

    // The view needs no window placement, so only a view run may take a Wayland desktop as it
    // is; a screen saver draws into an X window.
    bool MayUseWayland() const;
    // Draws into a foreign window: --window-id, or -root.
    bool IsScreenSaver() const { return m_plan.windowId.has_value() || m_plan.root; }
    // What the panels' start-up is left to do: on a stage the view stands in for the arranged
    // panel windows; the stage itself is the start-up's, as without the view.
    StartPlan PlanForStartUp() const;

    // Opens the view once the message loop runs, on a stage once the start-up has put the stage
    // up, and adds the launcher's item that opens it again; call when the seven forms exist.
    void Prepare(StartUp& startUp, const LauncherActions& launcher);
    // The screen-saver run: the light show and the twin circles going, drawn into the window,
    // until SIGTERM, SIGINT or SIGHUP or the window is destroyed. Returns the exit status; a
    // problem (no such window) is reported on the error stream.
    int RunScreenSaver(const LauncherActions& launcher);

private:
    // The window a screen saver draws into: --window-id, else for -root the window named by
    // XSCREENSAVER_WINDOW when set, else the root window. 0 and a problem when there is none.
    static std::uint32_t targetWindow(const StartPlan& plan, QString* problem);
    void openView(TStage* stage);
    void showView();
    void startShow();

    StartPlan m_plan;
    LauncherActions m_launcher;
    std::unique_ptr<ConsoleView> m_view;
    TStage* m_stage = nullptr;
    std::unique_ptr<ForeignWindowView> m_foreign;
    std::unique_ptr<QuitSignals> m_quitSignals;
};
