// What the console view costs: the time per random-light tick and per twin-circle step with
// the view following (against the tick alone), the delay from a change to the view's pixels,
// and the window thread's wake-ups while nothing runs. Offscreen; figures are printed, nothing
// is asserted.
//
//   bench_view [--ticks N] [--size WxH] [--idle-seconds S]
#include "controls/Yellow.h"
#include "panels/Pan4.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "platform/PictureWindow.h"
#include "platform/Random.h"
#include "shell/Console.h"
#include "shell/Main.h"
#include "view/ConsoleView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Options {
    int ticks = 200;
    QSize size{1280, 1024};
    int idleSeconds = 3;
};

// Arguments are read as name and value pairs from index 1, so a last name without a value is
// ignored and an unknown name is skipped together with its value. Text that is not a number
// converts to 0, which the lower bound raises to 1 for the ticks and the idle seconds.
Options readOptions(const QStringList& arguments) {
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == u"--ticks")
            options.ticks = std::max(1, value.toInt());
        else if (name == u"--idle-seconds")
            options.idleSeconds = std::max(1, value.toInt());
        else if (name == u"--size" && value.contains(u'x'))
            options.size =
                QSize(value.section(u'x', 0, 0).toInt(), value.section(u'x', 1, 1).toInt());
    }
    return options;
}

// Delivers what is already posted, then makes one pass over the pending events without waiting for
// new ones.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Takes its own copy to sort, so the caller's samples keep their order. An even count gives the
// upper of the two middle values: of 4 samples, the one at index 2. No samples give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Microseconds per call of step, median over n calls.
template <class Step>
double timePerCall(int n, Step step) {
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < n; ++i) {
        // Restarting the timer for each call keeps the storing of the previous sample out of the
        // figure.
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    return median(times);
}

// The handlers are called directly, so no timer interval enters the figures. Update runs inside
// the timed step, which makes each sample the handler plus the picture's work.
void measureTicks(const Options& options, ConsoleView& view) {
    auto* picture = const_cast<ConsolePicture*>(&view.Picture());
    auto randomTick = [] { MainForm->Timer_RandomTimer(nullptr); };
    auto twinStep = [] { FormPanel4->Timer_TwinCirclesTimer(nullptr); };
    FormPanel4->MenuItem_Popup_Clockwise_CounterClockwise->Click();

    // The ticks with the view's picture brought up to date after each, as its paint does.
    const double randomWithView = timePerCall(options.ticks, [&] {
        randomTick();
        picture->Update();
    });
    const double twinWithView = timePerCall(options.ticks, [&] {
        twinStep();
        picture->Update();
    });
    std::printf("view %dx%d, pictures drawn at %d times their size\n",
                view.Window().ClientSize().width(), view.Window().ClientSize().height(),
                picture->Multiple());
    std::printf("random-light tick with the view:  %8.1f us (median of %d)\n", randomWithView,
                options.ticks);
    std::printf("twin-circle step with the view:   %8.1f us\n", twinWithView);
}

// Runs before main builds the ConsoleView, so these figures hold the handlers' own cost, to be
// compared with those of measureTicks.
void measureTicksAlone(const Options& options) {
    const double randomAlone =
        timePerCall(options.ticks, [] { MainForm->Timer_RandomTimer(nullptr); });
    const double twinAlone =
        timePerCall(options.ticks, [] { FormPanel4->Timer_TwinCirclesTimer(nullptr); });
    std::printf("random-light tick, no view:       %8.1f us\n", randomAlone);
    std::printf("twin-circle step, no view:        %8.1f us\n", twinAlone);
}

void measureDelay(const Options& options, ConsoleView& view) {
    auto* lamp = dynamic_cast<TYellowLight*>(
        FormPanel6->FindComponent(QStringLiteral("YellowLight_TopLeft")));
    std::vector<double> delays;
    QElapsedTimer timer;
    // Work left over from the tick measurements is handled here, or the first sample would include
    // it.
    settle();
    // At most 100 samples are taken, so the default of 200 ticks still gives 100 toggles.
    for (int i = 0; i < std::min(options.ticks, 100); ++i) {
        timer.start();
        lamp->Toggle();
        // The window's next paint composes and draws the changed area.
        while (view.Picture().Outdated())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delays.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::printf(
        "change to the view's pixels:      %8.1f us (median, lamp toggled, offscreen "
        "paint included)\n",
        median(delays));
}

// Counts how often the event dispatcher wakes while the loop runs with the view still shown. With
// 8 wake-ups in 3 seconds, one is taken off for the quit timer and 7 / 3 prints as 2.3 per second.
void measureIdle(const Options& options) {
    FormPanel4->MenuItem_Popup_Off->Click();
    // Events raised by the menu click are handled before the counting starts.
    settle();
    int wakeUps = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto connection =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(options.idleSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // The bench's own timer wakes the loop once.
    --wakeUps;
    // The connected lambda refers to the local counter, so it must be gone before this function
    // returns.
    QObject::disconnect(connection);
    std::printf("idle wake-ups, nothing running:   %8.1f per second (view shown, %d s)\n",
                wakeUps / double(options.idleSeconds), options.idleSeconds);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The platform plugin is chosen when QApplication is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    // Configuration paths that follow this variable lead into the temporary directory, which is
    // removed when main returns.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    const Options options = readOptions(QCoreApplication::arguments());
    // A fixed seed gives each run the same starting point for its random numbers.
    SetRandSeed(0);
    auto application = std::make_unique<TApplication>();
    CreateConsoleForms();
    MainForm->Show();
    settle();

    measureTicksAlone(options);
    {
        // The inner scope destroys the view before the application object is reset below.
        ConsoleView view(AllPanels());
        view.Window().SetClientSize(options.size.width(), options.size.height());
        QElapsedTimer first;
        // Started after the view is built and sized, so the first figure covers showing it,
        // handling the events and bringing the picture up to date.
        first.start();
        view.Window().Show();
        settle();
        const_cast<ConsolePicture*>(&view.Picture())->Update();
        std::printf("first whole picture:              %8.1f ms\n", first.nsecsElapsed() / 1e6);
        measureTicks(options, view);
        measureDelay(options, view);
        measureIdle(options);
    }
    application.reset();
    ForgetConsoleForms();
    return 0;
}
