#pragma once

#include "panels/PanelRing.h"
#include "shell/LauncherActions.h"
#include "shell/StartPlan.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QuitSignals;
class TStage;

// Applies a start plan to the console as the program builds it: the launcher on its screen
// before it is shown; once the message loop runs, the stage, the panels' layer and places, the
// panels shown and the menus chosen through the launcher's actions; at the end, the places
// remembered.
class StartUp {
public:
    explicit StartUp(const StartPlan& plan);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Call once the seven forms exist and before the message loop starts.
    void Prepare(const LauncherActions& launcher);
    // Call once the message loop has ended.
    void Finish();

    // Told once the stage is up, with the launcher minimised, before the panels are shown:
    // whatever else stands on the stage is held there.
    std::function<void(TStage*)> OnStageOpen;

private:
    void apply();
    void waitForLauncher();
    void applyNow();
    QScreen* targetScreen() const;
    void openStage();
    void setPanelLayer();
    void placePanels(const std::vector<int>& shown);
    std::vector<int> panelsToShow() const;
    void placeFromFile(const std::vector<int>& shown, const QRect& area);
    QRect launcherArea() const;
    void layGrid(const std::vector<int>& shown, const QRect& area);
    void followLauncherFrame();
    void launcherFrameChanged();
    void stopFollowingLauncher();
    void showPanels(const std::vector<int>& shown);
    void chooseMenus();
    void rememberPlaces();
    static std::array<bool, PanelCount> panelsShown();

    StartPlan m_plan;
    LauncherActions m_launcher;
    std::unique_ptr<QuitSignals> m_quitSignals;
    TStage* m_stage = nullptr;
    // A stage waits for the launcher to come up, or for a while at most.
    bool m_waitingForLauncher = false;
    // The grid laid out: the panels in it, their places and the area it fills.
    struct Grid {
        std::vector<int> shown;
        std::vector<QPoint> places;
        QRect area;
    };
    Grid m_grid;
    // The panels shown when the program was asked to end, before its windows closed.
    std::optional<std::array<bool, PanelCount>> m_shownAtEnd;
};
