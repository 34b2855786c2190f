#pragma once

// A fixture for the blocks screen's tests: a real store in a temporary
// folder, holding the premade blocks of a first run.

#include <memory>
#include <string>
#include <vector>

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/ObservableBlocksStore.h"

namespace halvenmoor::testing {

class StoredBlocksTest : public ::testing::Test {
  protected:
    StoredBlocksTest() {
        defaults =
            std::make_unique<QSettings>(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
        defaults->setValue(QStringLiteral("addedSafeSearchBlock"), true);
        store = std::make_unique<ObservableBlocksStore>(
            folder.path().toStdString(), *defaults,
            BlocksStore::Services{.domains = [](PresetID) { return std::vector<std::string>{"x.example"}; }});
    }

    QTemporaryDir folder;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<ObservableBlocksStore> store;
};

} // namespace halvenmoor::testing
