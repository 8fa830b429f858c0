#pragma once

#include "shell/Arrangement.h"
#include "shell/StartPlan.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;
class QuitSignals;
class TMenuItem;
class TStage;

// Panel Four's menu item for a twin-circle mode (0 to 3 the rotations, 4 Off), whose click
// chooses it as the user's would.
TMenuItem* TwinCirclesItem(std::uint8_t mode);

// Applies a start plan to the console the Parts have built: the launcher on its screen before
// it is shown; once the message loop runs, the stage, the panels' layer and places, the panels
// shown through the launcher's buttons and the menus chosen as a click would; at the end, the
// places remembered.
class StartUp {
public:
    explicit StartUp(const StartPlan& plan);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // Call once the seven forms exist and before the message loop starts.
    void Prepare();
    // Call once the message loop has ended.
    void Finish();

    // Told once the stage is up, with the launcher minimised, before the panels are shown:
    // whatever else stands on the stage is held there.
    std::function<void(TStage*)> OnStageOpen;

    // The screens present, the primary one first.
    static std::vector<ScreenArea> Screens();
    // The screen of that name, or null.
    static QScreen* FindScreen(const QString& name);
    // The names of the screens present, for a message.
    static QString ScreenNames();

private:
    void apply();
    QScreen* targetScreen() const;
    void openStage();
    void setPanelLayer();
    void placePanels(const std::vector<int>& shown);
    std::vector<int> panelsToShow() const;
    void placeFromFile(const std::vector<int>& shown, const QRect& area);
    QRect launcherArea() const;
    void showPanels(const std::vector<int>& shown);
    void chooseMenus();
    void rememberPlaces();
    static std::array<bool, 6> panelsShown();

    StartPlan m_plan;
    std::unique_ptr<QuitSignals> m_quitSignals;
    TStage* m_stage = nullptr;
    // The panels shown when the program was asked to end, before its windows closed.
    std::optional<std::array<bool, 6>> m_shownAtEnd;
    // How often a stage looks again whether the launcher is up yet, ten milliseconds apart.
    int m_exposeWaits = 500;
};
