#include "HalvenmoorCore/model/LockQuestions.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Browsers = LockQuestions::Browsers;

// Websites go unblocked only where a browser that opens can show them: a
// browser that can't be read while websites are locked is closed.
TEST(LockQuestionsTest, WebsitesAreExposedOnlyWhenNoBrowserBlocksThemAndNoneIsClosed) {
    struct Case {
        const char* what;
        Browsers browsers;
        bool exposed;
    };
    const std::vector<Case> cases{
        {"before the first look for browsers", {.hasSiteRules = true}, false},
        {"nothing blocks websites", {.checked = true}, false},
        {"none connected, nothing locked", {.checked = true, .hasSiteRules = true}, true},
        {"none connected while websites are locked: every browser that opens is closed",
         {.checked = true, .hasSiteRules = true, .closesUnconnected = true},
         false},
        {"a browser connected", {.checked = true, .hasSiteRules = true, .anyConnected = true}, false},
    };
    for (const Case& c : cases) {
        const LockQuestions questions(LockQuestions::Sources{.browsers = [&c] { return c.browsers; }});
        EXPECT_EQ(questions.websitesExposed(), c.exposed) << c.what;
    }
}

// The places store asks which places the stored locks name, so that places
// lost with locks still naming them are never taken for none.
TEST(LockQuestionsTest, NamedPlacesAreThoseOfEveryStoredLocationLock) {
    const Uuid home = Uuid::random();
    const Uuid work = Uuid::random();
    const Uuid library = Uuid::random();
    std::vector<Block> blocks(3);
    blocks[0].lock = BlockLock::location(PlaceMode::only, {home});
    blocks[1].lock = BlockLock::location(PlaceMode::except, {home, work});
    blocks[1].isEnabled = false; // named though off
    blocks[2].lock = BlockLock::timer(Date{900000000});
    SettingsLock settings{BlockLock::location(PlaceMode::only, {library}), false};
    const LockQuestions questions(LockQuestions::Sources{
        .blocks = [&]() -> const std::vector<Block>& { return blocks; },
        .settingsLock = [&]() -> const SettingsLock& { return settings; },
    });
    EXPECT_EQ(questions.namedPlaces(), (std::set<Uuid>{home, work, library}));

    blocks.clear();
    settings = SettingsLock{};
    EXPECT_EQ(questions.namedPlaces(), std::set<Uuid>{});
}

} // namespace
} // namespace halvenmoor
