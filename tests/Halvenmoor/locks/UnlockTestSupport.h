#pragma once

#include <map>
#include <memory>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/PasswordBackOff.h"
#include "Halvenmoor/locks/UnlockSheetModel.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor::testing {

inline const Date start = Date::fromUnix(1797327005);

// The blocks store and the password back-off of the unlock sheets, in
// memory and in a temporary folder.
class UnlockFixture : public ::testing::Test {
  protected:
    std::unique_ptr<QSettings> defaults() const {
        return std::make_unique<QSettings>(folder.filePath(QStringLiteral("defaults.ini")),
                                           QSettings::IniFormat);
    }

    UnlockSheetServices services() {
        locks.settingsCoverEngaged = [this] { return coverEngaged; };
        locks.lockTimeIs = [this] { return now; };
        return {
            .storedBlock = [this](const Uuid& id) -> std::optional<Block> {
                const auto found = stored.find(id);
                return found == stored.end() ? std::nullopt : std::optional<Block>(found->second);
            },
            .save =
                [this](const Block& block, bool allowLocked, bool allowSiteLock) {
                    EXPECT_TRUE(allowLocked);
                    EXPECT_FALSE(allowSiteLock);
                    stored[block.id] = block;
                    ++saves;
                    return true;
                },
            .locks = &locks,
            .backOff = &backOff,
            .clock = clock,
        };
    }

    Block add(BlockLock lock) {
        Block block;
        block.id = Uuid::random();
        block.name = "Focus";
        block.isEnabled = true;
        block.lock = std::move(lock);
        stored[block.id] = block;
        return block;
    }

    QTemporaryDir folder;
    std::unique_ptr<QSettings> settings = defaults();
    PasswordBackOff backOff{*settings};
    std::map<Uuid, Block> stored;
    bool coverEngaged = false;
    Date now = start;
    // The clock the sheet's delay counts down on.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>(start);
    int saves = 0;
    FakeLockQuestions locks;
};

} // namespace halvenmoor::testing
