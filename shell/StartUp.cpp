#include "shell/StartUp.h"

#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "shell/Main.h"
#include "shell/Places.h"
#include "shell/QuitSignals.h"
#include "shell/ScreenChoice.h"
#include "shell/Stage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

void movePanel(int number, QPoint place) {
    PanelByNumber(number)->MoveTo(place.x(), place.y());
}

// How long a stage waits at most for the launcher to come up.
constexpr int launcherExposeLimitMs = 5000;
// How long after it is laid out a grid still keeps clear of the launcher's frame as the window
// manager tells it, unless a panel has moved before.
constexpr int gridFollowsLauncherMs = 10000;

// Whether the plan asks for anything once the message loop runs.
bool hasWork(const StartPlan& plan) {
    return !plan.show.empty() || plan.arrange || !plan.screen.isEmpty() || plan.lights ||
           plan.circles || plan.hum || !plan.humFile.isEmpty() ||
           plan.layer != PanelLayer::Normal || plan.stage;
}

}  // namespace

StartUp::StartUp(const StartPlan& plan) : m_plan(plan) {}

StartUp::~StartUp() = default;

QScreen* StartUp::targetScreen() const {
    return ChosenScreen(m_plan.screen);
}

void StartUp::Prepare(const LauncherActions& launcher) {
    m_launcher = launcher;
    // A signal ends the loop at once: quitting the application would close its windows first,
    // and closing the launcher asks the exit question.
    if (m_plan.remember) {
        m_quitSignals = std::make_unique<QuitSignals>([] { QCoreApplication::exit(0); });
        // Ending closes every window: which panels were shown is read before that.
        Application->OnTerminate = [this](TObject*) { m_shownAtEnd = panelsShown(); };
    }
    if (!m_plan.screen.isEmpty()) {
        // The launcher keeps its own place, counted from the chosen screen's corner.
        const QPoint corner = targetScreen()->geometry().topLeft();
        const QPoint place = MainForm->BoundsRect().topLeft() + corner;
        MainForm->MoveTo(place.x(), place.y());
    }
    if (hasWork(m_plan))
        QTimer::singleShot(0, qApp, [this] { Guard([this] { apply(); }); });
}

void StartUp::apply() {
    // The window system minimises only a window it has mapped: a stage waits for the launcher.
    // So does a grid, which keeps clear of the launcher's frame, known once it is mapped.
    const bool waitsForLauncher = m_plan.stage || m_plan.arrangement() != PanelArrangement::Stack;
    if (waitsForLauncher && MainForm->Visible() && !MainForm->Exposed()) {
        waitForLauncher();
        return;
    }
    applyNow();
}

void StartUp::waitForLauncher() {
    m_waitingForLauncher = true;
    auto resume = [this] {
        if (!m_waitingForLauncher)
            return;
        m_waitingForLauncher = false;
        MainForm->OnExposed = nullptr;
        Guard([this] { applyNow(); });
    };
    MainForm->OnExposed = [resume](TObject*) { resume(); };
    QTimer::singleShot(launcherExposeLimitMs, qApp, resume);
}

void StartUp::applyNow() {
    openStage();
    setPanelLayer();
    const std::vector<int> shown = panelsToShow();
    placePanels(shown);
    showPanels(shown);
    chooseMenus();
}

void StartUp::openStage() {
    if (!m_plan.stage)
        return;
    // The launcher goes down before the stage and the panels are up, so that nothing goes down
    // with it.
    TForm::SetMinimizeTakesForms(false);
    m_launcher.minimise();
    m_stage = new TStage(Application, targetScreen(), m_launcher.exit);
    m_stage->Open();
    for (TPanelFrame* panel : AllPanels())
        m_stage->Hold(panel);
    if (OnStageOpen)
        OnStageOpen(m_stage);
}

void StartUp::setPanelLayer() {
    if (m_plan.layer == PanelLayer::Normal)
        return;
    const TWindowLayer layer =
        m_plan.layer == PanelLayer::Above ? TWindowLayer::Above : TWindowLayer::Below;
    for (TPanelFrame* panel : AllPanels())
        panel->SetWindowLayer(layer);
}

std::vector<int> StartUp::panelsToShow() const {
    if (m_plan.showGiven || m_plan.arrangement() != PanelArrangement::Saved)
        return m_plan.show;
    std::vector<int> shown;
    if (const std::optional<PanelPlaces> saved = ReadPlacesFile(PlacesFilePath())) {
        for (int number = 1; number <= PanelCount; ++number) {
            if ((*saved)[number - 1].shown)
                shown.push_back(number);
        }
    }
    return shown;
}

void StartUp::placePanels(const std::vector<int>& shown) {
    const ScreenArea screen = AreaOf(targetScreen());
    // The stage covers its whole screen; elsewhere the task bars keep their room.
    const QRect area = m_stage ? screen.geometry : screen.available;
    // On a chosen screen the panels stack at its corner, as they do on the primary one.
    if (m_stage || !m_plan.screen.isEmpty()) {
        for (int number = 1; number <= PanelCount; ++number)
            movePanel(number, screen.geometry.topLeft());
    }
    if (m_plan.arrangement() == PanelArrangement::Grid) {
        layGrid(shown, area);
        followLauncherFrame();
    } else if (m_plan.arrangement() == PanelArrangement::Saved) {
        placeFromFile(shown, area);
    }
}

void StartUp::layGrid(const std::vector<int>& shown, const QRect& area) {
    m_grid = {shown, GridPlaces(static_cast<int>(shown.size()), area, launcherArea()), area};
    for (std::size_t i = 0; i < shown.size(); ++i)
        movePanel(shown[i], m_grid.places[i]);
}

void StartUp::followLauncherFrame() {
    // The window manager may tell the launcher's frame, or place the launcher, only after the
    // grid is laid out (on a busy machine it often does): the grid is laid out again as it
    // does, for a while, until a panel is no longer where the grid put it.
    if (launcherArea().isEmpty() || m_grid.shown.empty())
        return;
    MainForm->OnFrameChanged = [this](TObject*) { launcherFrameChanged(); };
    QTimer::singleShot(gridFollowsLauncherMs, qApp, [this] { stopFollowingLauncher(); });
}

void StartUp::launcherFrameChanged() {
    for (std::size_t i = 0; i < m_grid.shown.size(); ++i) {
        if (PanelByNumber(m_grid.shown[i])->BoundsRect().topLeft() != m_grid.places[i]) {
            stopFollowingLauncher();
            return;
        }
    }
    const QRect launcher = launcherArea();
    if (launcher.isEmpty())
        return;
    const std::vector<QPoint> places =
        GridPlaces(static_cast<int>(m_grid.shown.size()), m_grid.area, launcher);
    if (places == m_grid.places)
        return;
    m_grid.places = places;
    for (std::size_t i = 0; i < m_grid.shown.size(); ++i)
        movePanel(m_grid.shown[i], places[i]);
}

void StartUp::stopFollowingLauncher() {
    if (MainForm)
        MainForm->OnFrameChanged = nullptr;
}

QRect StartUp::launcherArea() const {
    // On a stage the launcher is minimised.
    if (m_stage || !MainForm->Visible())
        return {};
    return MainForm->FrameRect();
}

void StartUp::placeFromFile(const std::vector<int>& shown, const QRect& area) {
    const PanelPlaces saved = ReadPlacesFile(PlacesFilePath()).value_or(PanelPlaces{});
    // On a stage every panel stays on the stage's screen.
    const std::vector<ScreenArea> screens =
        m_stage ? std::vector<ScreenArea>{{targetScreen()->name(), area, area}} : Screens();
    // A shown panel whose place had to move to stay on screen does not land on another one.
    std::vector<QPoint> places;
    std::vector<bool> moved;
    std::vector<int> placed;
    for (int number = 1; number <= PanelCount; ++number) {
        const std::optional<ScreenPlace>& place = saved[number - 1].place;
        if (!place)
            continue;
        const QPoint kept = PlaceOnScreens(*place, screens, 0);
        const auto own = std::find_if(screens.begin(), screens.end(),
                                      [&](const ScreenArea& s) { return s.name == place->screen; });
        const bool shownPanel = std::find(shown.begin(), shown.end(), number) != shown.end();
        if (!shownPanel) {
            movePanel(number, kept);
            continue;
        }
        places.push_back(kept);
        moved.push_back(own == screens.end() || own->geometry.topLeft() + place->offset != kept);
        placed.push_back(number);
    }
    // Screen by screen, within the part the task bars leave.
    for (const ScreenArea& screen : screens) {
        std::vector<std::size_t> here;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (ScreenPlaceOf(places[i], screens, 0).screen == screen.name)
                here.push_back(i);
        }
        std::vector<QPoint> herePlaces;
        std::vector<bool> hereMoved;
        for (std::size_t i : here) {
            herePlaces.push_back(places[i]);
            hereMoved.push_back(moved[i]);
        }
        herePlaces = SpreadMovedPlaces(herePlaces, hereMoved, screen.available);
        for (std::size_t k = 0; k < here.size(); ++k)
            places[here[k]] = herePlaces[k];
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        movePanel(placed[i], places[i]);
    // Shown panels the file cannot place take their places of a grid.
    const std::vector<QPoint> grid =
        GridPlaces(static_cast<int>(shown.size()), area, launcherArea());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!saved[shown[i] - 1].place)
            movePanel(shown[i], grid[i]);
    }
}

void StartUp::showPanels(const std::vector<int>& shown) {
    for (int number : shown)
        m_launcher.showPanel(number);
}

void StartUp::chooseMenus() {
    if (m_plan.lights)
        m_launcher.setLights(true);
    if (m_plan.circles)
        FormPanel4->ModeItem(*m_plan.circles)->Click();
    if (!m_plan.humFile.isEmpty())
        m_launcher.useHumFile(m_plan.humFile);
    if (m_plan.hum || !m_plan.humFile.isEmpty())
        m_launcher.setHum(true);
}

void StartUp::Finish() {
    stopFollowingLauncher();
    if (m_plan.remember)
        rememberPlaces();
}

std::array<bool, PanelCount> StartUp::panelsShown() {
    std::array<bool, PanelCount> shown{};
    for (TPanelFrame* panel : AllPanels())
        shown[panel->Number() - 1] = panel->Visible();
    return shown;
}

void StartUp::rememberPlaces() {
    const std::vector<ScreenArea> screens = Screens();
    if (screens.empty())
        return;
    // A signal ends the loop with every window as it was.
    const std::array<bool, PanelCount> shown = m_shownAtEnd.value_or(panelsShown());
    PanelPlaces places;
    for (TPanelFrame* panel : AllPanels()) {
        PanelPlace& place = places[panel->Number() - 1];
        place.shown = shown[panel->Number() - 1];
        place.place = ScreenPlaceOf(panel->BoundsRect().topLeft(), screens, 0);
    }
    QString problem;
    if (!WritePlacesFile(PlacesFilePath(), places, &problem))
        std::fprintf(stderr, "kelvor-console: the panels' places were not remembered: %s\n",
                     qPrintable(problem));
}
