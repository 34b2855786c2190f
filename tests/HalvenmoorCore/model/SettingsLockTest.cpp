/*
 * Checks how the lock on the settings is stored and when it is engaged. Missing or null keys read
 * as no lock and no cover over the blocks, while values of the wrong shape are refused. The codec
 * decides the form of the timer's date, so a text must be read with the codec that wrote it.
 * Engagement is asked for a fixed moment, with an optional opening that can lift the lock for a
 * while.
 */
#include "HalvenmoorCore/model/SettingsLock.h"

#include <string>

#include <gtest/gtest.h>

#include "LockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;
using testing::readAs;
using testing::writeSorted;

const Date now = at("2024-01-15T12:00:00Z");

TEST(SettingsLockTest, ReadsMissingKeysAsDefaults) {
    const auto codec = JsonCodec::iso();
    EXPECT_EQ(readAs<SettingsLock>("{}", codec), (SettingsLock{BlockLock::none(), false}));
    EXPECT_EQ(readAs<SettingsLock>(R"({"coversBlocks":true})", codec),
              (SettingsLock{BlockLock::none(), true}));
    EXPECT_EQ(readAs<SettingsLock>(R"({"lock":null,"coversBlocks":null})", codec), SettingsLock{});
    // An empty lock object and a bare "none" are both refused, because a lock is an object keyed
    // by its kind. The numeric date fails under this codec, and the last text lacks its closing
    // brace.
    for (const char* bad : {R"({"coversBlocks":"true"})", R"({"lock":{}})", R"({"lock":"none"})",
                            R"({"lock":{"timer":{"until":726998400}}})", "[]", R"({"lock":{"none":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(readAs<SettingsLock>(bad, codec), JsonError);
    }
}

TEST(SettingsLockTest, WritesBothKeysInTheFilesDateForm) {
    const SettingsLock settingsLock{BlockLock::timer(at("2024-01-15T08:00:00Z")), true};
    // The same moment, 08:00 UTC, becomes a count of seconds under this codec.
    EXPECT_EQ(writeSorted(settingsLock, JsonCodec::reference()),
              R"({"coversBlocks":true,"lock":{"timer":{"until":726998400}}})");
    EXPECT_EQ(writeSorted(SettingsLock{}, JsonCodec::iso()), R"({"coversBlocks":false,"lock":{"none":{}}})");
    for (const auto& codec : {JsonCodec::iso(), JsonCodec::reference()}) {
        EXPECT_EQ(readAs<SettingsLock>(writeSorted(settingsLock, codec), codec), settingsLock);
    }
}

TEST(SettingsLockTest, AnOpeningOfAtMostTenMinutesOpensTheSettings) {
    const SettingsLock timer{BlockLock::timer(now + 3600), false};
    const SettingsLock none{BlockLock::none(), true};
    struct Case {
        std::optional<Date> openUntil;
        bool timerEngaged;
    };
    // The limit is inclusive: 600 s opens the settings, but 601 s is ignored altogether, not cut
    // down to 600. An opening that ends exactly now is already over.
    const Case cases[] = {
        {now + 300, false}, {now + 600, false}, {now + 601, true},
        {now, true},        {now - 1, true},    {std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openUntil ? *c.openUntil - now : -1e9);
        EXPECT_EQ(timer.isEngaged(now, berlin(), std::nullopt, {}, c.openUntil), c.timerEngaged);
        // Without a lock there is nothing to engage, whatever the opening, even though this one
        // covers the blocks.
        EXPECT_FALSE(none.isEngaged(now, berlin(), std::nullopt, {}, c.openUntil));
    }
}

} // namespace
} // namespace halvenmoor
