#include "Halvenmoor/places/PlacePicker.h"

#include <fstream>

#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"

namespace halvenmoor {
namespace {

class PlacePickerTest : public ::testing::Test {
  protected:
    std::unique_ptr<PlacesStore> open() {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location =
            std::make_unique<testing::FakeLocation>(std::make_shared<testing::FakeLocation::Record>());
        return std::make_unique<PlacesStore>(folder.path().toStdString(), std::move(services));
    }
    QTemporaryDir folder;
    testing::MemorySecrets secrets;
};

TEST_F(PlacePickerTest, APinIsNeededTheAreaMovesInFiftiesAndSavingNamesThePlace) {
    EXPECT_EQ(PlacePicker::steppedRadius(327), 350);
    EXPECT_EQ(PlacePicker::steppedRadius(324), 300);
    EXPECT_EQ(PlacePicker::steppedRadius(325), 350);
    EXPECT_EQ(PlacePicker::steppedRadius(40), 100);
    EXPECT_EQ(PlacePicker::steppedRadius(2000), 1000);

    auto places = open();
    std::optional<Uuid> saved;
    auto* picker = new PlacePicker(*places, [&](const Uuid& id) { saved = id; });
    picker->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_FALSE(picker->saveButton()->isEnabled());
    picker->save();
    EXPECT_TRUE(places->places().empty());
    picker->dropPin({21.4225, 39.8262});
    EXPECT_TRUE(picker->saveButton()->isEnabled());
    picker->slider()->setValue(327);
    EXPECT_EQ(picker->radius(), 350);
    EXPECT_EQ(picker->radiusLabel()->text(), QStringLiteral("350 metres"));
    picker->save();
    ASSERT_TRUE(testing::waitUntil([&] { return saved.has_value(); }));
    ASSERT_EQ(places->places().size(), 1u);
    EXPECT_EQ(places->places()[0].name, "Place 1");
    EXPECT_EQ(places->places()[0].radius, 350);
}

TEST_F(PlacePickerTest, WhenTheStoreCantSaveThePickerClosesWithoutAPlace) {
    { std::ofstream(folder.filePath(QStringLiteral("places.sealed")).toStdString()) << std::string(40, 'x'); }
    auto places = open();
    ASSERT_TRUE(testing::waitUntil([&] { return !places->loading(); }));
    ASSERT_TRUE(places->unreadable());
    bool saved = false;
    PlacePicker picker(*places, [&](const Uuid&) { saved = true; });
    picker.show();
    picker.dropPin({1, 2});
    picker.save();
    EXPECT_FALSE(picker.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(saved);
    EXPECT_EQ(places->error(), QStringLiteral("Could not save places."));
}

} // namespace
} // namespace halvenmoor
