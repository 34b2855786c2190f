// What the app costs while a tour card shows: the real app as its main builds
// it, in a home of its own, with its window shown on the platform
// QT_QPA_PLATFORM names (offscreen when unset; under xvfb-run with "xcb" the
// figures include handing each frame to the X server). First argument: the
// tour step shown (0 Home … 6 Statistics; 7 none, the app as it is without
// the tour); second: 1 for the light look, whose card casts a shadow, 0 for
// the dark one. Runs the real event loop for HALVENMOOR_IDLE_SECONDS (60 by
// default) per case and reports the process's CPU time as a share of one core
// ("cpu_percent"; the target is at most 3 while a card shows), each thread's
// share, and how many frames the card's scene drew a second.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/tour/TourCard.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourOverlay.h"
#include "bench/CpuTime.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace halvenmoor;
using halvenmoor::bench::TimedRun;
using halvenmoor::bench::timeShares;

HalvenmoorApp* app = nullptr;

void runFor(std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

TourCard* shownCard() {
    RootView* root = app->mainWindow()->findChild<RootView*>();
    auto* overlay = root != nullptr ? qobject_cast<TourOverlay*>(root->tourOverlay()) : nullptr;
    return overlay != nullptr ? overlay->card() : nullptr;
}

void TourCardShowing(benchmark::State& state) {
    const auto step = static_cast<int>(state.range(0));
    AppAppearance::shared().setCurrent(state.range(1) != 0 ? AppAppearance::Choice::light
                                                           : AppAppearance::Choice::dark);
    TourModel& tour = TourModel::shared();
    if (step < static_cast<int>(allTourSteps.size())) {
        if (!tour.isRunning()) {
            tour.start();
        }
        tour.setStep(allTourSteps[static_cast<std::size_t>(step)]);
    } else {
        tour.end();
    }
    // The overlay and the scene have faded in (or out), and whatever the
    // change started has settled.
    runFor(std::chrono::seconds(3));
    TourCard* card = shownCard();
    if ((card == nullptr) != (step >= static_cast<int>(allTourSteps.size()))) {
        state.SkipWithError("the tour card isn't as asked");
        return;
    }

    const char* configured = std::getenv("HALVENMOOR_IDLE_SECONDS");
    const auto length = std::chrono::seconds(configured ? std::atoi(configured) : 60);
    for (auto _ : state) {
        const int framesBefore = card != nullptr ? card->scene()->frameCount() : 0;
        const TimedRun timed = timeShares(state, length, runFor);
        if (card != nullptr) {
            state.counters["frames_per_second"] = (card->scene()->frameCount() - framesBefore) / timed.wall;
        }
    }
}

BENCHMARK(TourCardShowing)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->ArgNames({"step", "light"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // A home of its own, as the app's end-to-end tests give it: no session
    // bus, no installed apps, past the onboarding and the first tour.
    const testing::TempFolder home;
    for (const char* folder : {"data", "config/Halvenmoor", "none", "run"}) {
        std::filesystem::create_directories(home / folder);
    }
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    std::ofstream(home / "config" / "Halvenmoor" / "Halvenmoor.conf")
        << "[General]\nonboardingComplete=true\ntourSeen=true\n";
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    HalvenmoorApp halvenmoor(false);
    testing::launch(halvenmoor);
    app = &halvenmoor;
    runFor(std::chrono::seconds(2));
    if (halvenmoor.mainWindow() == nullptr || !halvenmoor.mainWindow()->isVisible()) {
        std::fprintf(stderr, "the main window didn't show\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
