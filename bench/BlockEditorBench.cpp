// The block editor over a block of tens of thousands of sites, on the
// platform QT_QPA_PLATFORM names (offscreen when unset): opening it, its
// once-a-second look at the store and the locks, a list of that many lines
// imported into a new block, selecting every site and removing them, and
// saving one site more, into an open block and into a locked one. Each at
// 40,000 and 80,000 sites, so the figures show how the cost grows with the
// block: about twice for twice the sites. The store is the editor's own
// services over a list in memory, so the figures are the editor's alone.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include "Halvenmoor/blocks/BlockEditor.h"
#include "Halvenmoor/blocks/SiteListEditor.h"
#include "Halvenmoor/ui/PlainButton.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/Halvenmoor/blocks/BlockEditorTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace halvenmoor;
using Clock = std::chrono::steady_clock;

// name/sites -> milliseconds of each run
std::map<std::string, std::vector<double>> figures;

std::vector<WebsiteRule> manySites(std::int64_t count) {
    std::vector<WebsiteRule> sites;
    sites.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        sites.push_back({"site" + std::to_string(i) + ".example", false});
    }
    return sites;
}

Block storedBlock(std::int64_t count) {
    Block block;
    block.id = Uuid::random();
    block.name = "Large";
    block.websites = manySites(count);
    block.isEnabled = true;
    return block;
}

template <class Step> void timed(benchmark::State& state, const char* name, Step step) {
    const auto begin = Clock::now();
    step();
    const std::chrono::duration<double> elapsed = Clock::now() - begin;
    state.SetIterationTime(elapsed.count());
    figures[std::string(name) + "/" + std::to_string(state.range(0))].push_back(elapsed.count() * 1000);
}

SheetButton* footerButton(const BlockEditor& editor, const char* title) {
    for (auto* button : editor.footerButtons()) {
        if (button->text() == QString::fromUtf8(title)) {
            return button;
        }
    }
    std::fprintf(stderr, "no %s button\n", title);
    std::exit(1);
}

void Open(benchmark::State& state) {
    for (auto _ : state) {
        testing::EditorWorld world;
        world.blocks.push_back(storedBlock(state.range(0)));
        timed(state, "open", [&] {
            BlockEditor editor(world.services(), world.blocks[0], false);
            editor.show();
            QApplication::processEvents();
        });
    }
}
BENCHMARK(Open)->Arg(40000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void Refresh(benchmark::State& state) {
    testing::EditorWorld world;
    world.blocks.push_back(storedBlock(state.range(0)));
    world.locked.insert(world.blocks[0].id);
    BlockEditor editor(world.services(), world.blocks[0], false);
    editor.show();
    QApplication::processEvents();
    for (auto _ : state) {
        timed(state, "refresh", [&] { editor.refresh(); });
    }
}
BENCHMARK(Refresh)->Arg(40000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void Import(benchmark::State& state) {
    const halvenmoor::testing::TempFolder folder;
    std::string lines;
    for (const WebsiteRule& rule : manySites(state.range(0))) {
        lines += rule.pattern + "\n";
    }
    const auto file = folder.write("sites.txt", lines);
    for (auto _ : state) {
        testing::EditorWorld world;
        Block block;
        block.id = Uuid::random();
        BlockEditor editor(world.services(), block, true);
        editor.show();
        QApplication::processEvents();
        timed(state, "import", [&] {
            editor.siteList()->importFrom(file);
            QApplication::processEvents();
        });
        if (editor.model().block().websites.size() != static_cast<std::size_t>(state.range(0))) {
            std::fprintf(stderr, "the import lost sites\n");
            std::exit(1);
        }
    }
}
BENCHMARK(Import)->Arg(40000)->Arg(80000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SelectAllAndRemove(benchmark::State& state) {
    for (auto _ : state) {
        testing::EditorWorld world;
        world.blocks.push_back(storedBlock(state.range(0)));
        BlockEditor editor(world.services(), world.blocks[0], false);
        editor.show();
        QApplication::processEvents();
        timed(state, "select all and remove", [&] {
            editor.siteList()->list()->selectAll();
            editor.siteList()->removeSelectedButton()->click();
            QApplication::processEvents();
        });
        if (!editor.model().block().websites.empty()) {
            std::fprintf(stderr, "sites were left\n");
            std::exit(1);
        }
    }
}
BENCHMARK(SelectAllAndRemove)
    ->Arg(40000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One site typed into the box and the editor saved: into the block as it
// is, and into the same block locked, where only additions are saved.
void SaveOneMore(benchmark::State& state, bool locked) {
    for (auto _ : state) {
        testing::EditorWorld world;
        world.blocks.push_back(storedBlock(state.range(0)));
        if (locked) {
            world.locked.insert(world.blocks[0].id);
        }
        BlockEditor editor(world.services(), world.blocks[0], false);
        editor.show();
        QApplication::processEvents();
        editor.siteList()->field()->setText(QStringLiteral("added.example"));
        editor.siteList()->model().setText("added.example");
        editor.refresh();
        timed(state, locked ? "save into locked" : "save", [&] {
            footerButton(editor, "Save")->click();
            QApplication::processEvents();
        });
        if (world.blocks[0].websites.size() != static_cast<std::size_t>(state.range(0)) + 1) {
            std::fprintf(stderr, "the save didn't add the site\n");
            std::exit(1);
        }
    }
}
BENCHMARK_CAPTURE(SaveOneMore, open, false)
    ->Arg(40000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(SaveOneMore, locked, true)
    ->Arg(40000)
    ->Arg(80000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nBlock editor, median ms at 40,000 and 80,000 sites:\n");
    for (const char* name :
         {"open", "refresh", "import", "select all and remove", "save", "save into locked"}) {
        std::printf("  %-24s %9.1f %9.1f\n", name, median(figures[std::string(name) + "/40000"]),
                    median(figures[std::string(name) + "/80000"]));
    }
    return 0;
}
