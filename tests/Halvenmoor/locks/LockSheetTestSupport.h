#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/LockSheetModel.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor::testing {

inline const Date now = Date::fromUnix(1797327005);

// The blocks store and the lock questions, in memory.
struct LockSheetFixture {
    std::map<Uuid, Block> stored;
    bool refuses = false;
    bool settingsRefuses = false;
    bool settingsCovers = false;
    std::set<Uuid> locked;        // stored blocks locked now
    bool settingsEngaged = false; // the settings lock holds now
    std::optional<std::string> bootID = std::string("boot-1");
    bool authorizedAlways = true;
    int saves = 0;
    std::vector<std::pair<Uuid, std::string>> places;
    QStringList closedBrowsers;
    std::optional<std::pair<std::optional<Block>, Block>> refusalAsked;
    std::optional<std::pair<BlockLock, bool>> settingsRefusalAsked;
    FakeLockQuestions locks;

    LockSheetServices services() {
        locks.siteLockRefused = [this](const std::optional<Block>& from, const Block& to) {
            refusalAsked = std::make_pair(from, to);
            return refuses;
        };
        locks.settingsSitesRefused = [this](const BlockLock& lock, bool covers) {
            settingsRefusalAsked = std::make_pair(lock, covers);
            return settingsRefuses;
        };
        locks.blockLocked = [this](const Block& block) { return locked.contains(block.id); };
        locks.settingsLockEngaged = [this] { return settingsEngaged; };
        locks.bootIDIs = [this] { return bootID; };
        locks.time = now;
        return {
            .storedBlock = [this](const Uuid& id) -> std::optional<Block> {
                const auto found = stored.find(id);
                return found == stored.end() ? std::nullopt : std::optional<Block>(found->second);
            },
            .save =
                [this](const Block& block, bool allowLocked, bool allowSiteLock) {
                    EXPECT_FALSE(allowLocked);
                    EXPECT_FALSE(allowSiteLock);
                    if (refuses) {
                        return false;
                    }
                    ++saves;
                    stored[block.id] = block;
                    return true;
                },
            .locks = &locks,
            .settingsCoversBlocks = [this] { return settingsCovers; },
            .placesAuthorizedAlways = [this] { return authorizedAlways; },
            .placeNames =
                [this](const std::set<Uuid>& ids) {
                    std::vector<std::string> names;
                    for (const auto& [id, name] : places) {
                        if (ids.contains(id)) {
                            names.push_back(name);
                        }
                    }
                    return names;
                },
            .browsersClosedByLock = [this] { return closedBrowsers; },
        };
    }

    Block add(std::string name) {
        Block block;
        block.id = Uuid::random();
        block.name = std::move(name);
        block.isEnabled = true;
        stored[block.id] = block;
        return block;
    }
};

} // namespace halvenmoor::testing
