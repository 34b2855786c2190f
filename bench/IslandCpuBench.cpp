// What the island costs while it shows a running session: the compact
// island, the expanded card (the pointer on it) and the last minute, whose
// ring breathes. The real island window is driven as the app drives it: the
// session monitor's state arrives once a second and the countdown moves on.
// Each case runs the event loop for HALVENMOOR_ISLAND_SECONDS (60 by
// default) after two seconds to settle, and reports the process's CPU time
// as a share of one core ("cpu_percent"; targets: compact 0.5, expanded 1,
// breathing 2). It draws on the display it is given: run it under
// `xvfb-run -a` to count what an X server costs too; without a display it
// draws offscreen.

#include <cstdlib>
#include <optional>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace {

using namespace halvenmoor;

double cpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int seconds() {
    const char* text = std::getenv("HALVENMOOR_ISLAND_SECONDS");
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : 60;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Shown { compact, expanded, breathing };

void island(benchmark::State& state, Shown shown) {
    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    defaults.setValue(QStringLiteral("notchTipShown"), true);
    NotchSettings settings(defaults);
    // A drawn notch shows the session only when asked to.
    settings.setValue(NotchSettings::onAnyDisplayKey, true);
    NotchModel::Services modelServices;
    modelServices.settings = &settings;
    NotchModel model(std::move(modelServices));

    const double length = 1500;
    double remaining = shown == Shown::breathing ? 60 : 1200;
    Session session;
    session.id = Uuid::random();
    session.blockName = "Deep work";
    session.tier = Tier::gentle;
    session.startedAt = Date::now() - (length - remaining);
    session.endsAt = session.startedAt + length;
    std::vector<BlockedEvent> blocked{{BlockedEvent::Kind::host, "example.com", Date::now(), std::nullopt}};

    QTimer monitor; // the session monitor's refresh, once a second
    NotchController::Services services;
    services.view.model = &model;
    services.view.settings = &settings;
    services.view.session = [&] { return std::optional<Session>(session); };
    services.view.remaining = [&] { return remaining; };
    services.view.progress = [&] { return (length - remaining) / length; };
    services.view.blocked = [&] { return blocked; };
    services.view.follow = [&](QObject* context, std::function<void()> changed) {
        QObject::connect(&monitor, &QTimer::timeout, context, changed);
    };
    NotchController controller(services);
    controller.start();
    monitor.setInterval(1000);
    QObject::connect(&monitor, &QTimer::timeout,
                     [&] { remaining = std::max(0.0, session.endsAt - Date::now()); });
    monitor.start();
    if (shown == Shown::expanded) {
        model.setHovering(true);
    }
    for (auto _ : state) {
        runFor(2000);
        if (!controller.window() || !controller.window()->isVisible()) {
            state.SkipWithError("the island did not show");
            break;
        }
        const double wall = seconds();
        const double before = cpuSeconds();
        runFor(static_cast<int>(wall * 1000));
        const double used = cpuSeconds() - before;
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100 * used / wall;
    }
}

BENCHMARK_CAPTURE(island, compact, Shown::compact)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(island, expanded, Shown::expanded)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(island, breathing, Shown::breathing)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    installAppLook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
