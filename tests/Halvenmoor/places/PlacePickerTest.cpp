#include "Halvenmoor/places/PlacePicker.h"

#include <fstream>

#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using Coordinate = PlaceMapView::Coordinate;

class PlacePickerTest : public ::testing::Test {
  protected:
    std::unique_ptr<PlacesStore> open() {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location = std::make_unique<testing::FakeLocation>(location);
        services.defaults = &*defaults;
        return std::make_unique<PlacesStore>(folder.path().toStdString(), std::move(services));
    }
    void deliver(Coordinate at) {
        location->deliver(LocationFix{at.latitude, at.longitude, 30, Date::now()});
    }
    static void drag(QWidget* map) {
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(map, QPoint(180, 160));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(180, 160));
    }
    QTemporaryDir folder;
    testing::MemorySecrets secrets;
    testing::ScratchDefaults defaults;
    std::shared_ptr<testing::FakeLocation::Record> location =
        std::make_shared<testing::FakeLocation::Record>();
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

// The map asks where the machine is as it opens and moves there when the
// fix comes; its button goes back there, and a click beside the machine's
// own dot still drops the pin.
TEST_F(PlacePickerTest, TheMapStartsWhereTheMachineIsAndItsButtonGoesBack) {
    const Coordinate here{52.52, 13.405};
    auto places = open();
    PlacePicker picker(*places, {});
    picker.show();
    PlaceMapView* map = picker.map();
    EXPECT_EQ(location->requests, 1);
    EXPECT_FALSE(map->userLocation());
    deliver(here);
    EXPECT_EQ(map->userLocation(), here);
    EXPECT_EQ(map->centre(), here);

    drag(map);
    EXPECT_NE(map->centre(), here);
    deliver(here); // later fixes leave the map where the person put it
    EXPECT_NE(map->centre(), here);
    QTest::mouseClick(map, Qt::LeftButton, {}, map->locateButton().center().toPoint());
    EXPECT_EQ(map->centre(), here);
    EXPECT_EQ(location->requests, 2);
    EXPECT_FALSE(picker.saveButton()->isEnabled());

    QTest::mouseClick(map, Qt::LeftButton, {}, (map->pointOf(here) + QPointF(3, 2)).toPoint());
    ASSERT_TRUE(map->pin()); // some 20 metres away
    EXPECT_NEAR(map->pin()->latitude, here.latitude, 0.0005);
    EXPECT_NEAR(map->pin()->longitude, here.longitude, 0.0005);
    EXPECT_NE(map->pin(), here);
    EXPECT_TRUE(picker.saveButton()->isEnabled());

    // Opened while the machine's place is known, it starts there at once.
    PlacePicker second(*places, {});
    EXPECT_EQ(second.map()->centre(), here);
    EXPECT_EQ(second.map()->userLocation(), here);
}

// A map moved before the first fix stays; the button, pressed before
// location access was given, asks for it and then goes there.
TEST_F(PlacePickerTest, AMovedMapStaysAndTheButtonAsksForAccessFirst) {
    const Coordinate here{21.4225, 39.8262};
    location->state = LocationSource::notDetermined;
    auto places = open();
    PlacePicker picker(*places, {});
    picker.show();
    PlaceMapView* map = picker.map();
    EXPECT_EQ(location->requests, 0); // not allowed: not asked
    drag(map);
    const Coordinate moved = map->centre();
    QTest::mouseClick(map, Qt::LeftButton, {}, map->locateButton().center().toPoint());
    EXPECT_EQ(location->permissionAsks, 1);
    EXPECT_EQ(map->centre(), moved);
    location->answer(LocationSource::authorized);
    deliver(here);
    EXPECT_EQ(map->centre(), here);
    EXPECT_EQ(map->userLocation(), here);
}

TEST_F(PlacePickerTest, TypedCoordinatesMoveTheMapAndDropThePinAndBadOnesAreRefused) {
    const Coordinate tower{48.85837, 2.29448};
    auto places = open();
    std::optional<Uuid> saved;
    PlacePicker picker(*places, [&](const Uuid& id) { saved = id; });
    picker.show();
    QLineEdit* field = picker.coordinateField();
    field->setText(QStringLiteral("48.85837\u00B0 N, 2.29448\u00B0 E"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(picker.map()->pin(), tower);
    EXPECT_EQ(picker.map()->centre(), tower);
    EXPECT_TRUE(picker.coordinateError()->isHidden());
    EXPECT_TRUE(picker.saveButton()->isEnabled());

    const struct {
        const char* typed;
        const char* refusal;
    } refused[] = {
        {"91, 2.29448", "A latitude is at most 90 degrees north or south."},
        {"48.85837, -180.5", "A longitude is at most 180 degrees east or west."},
        {"Eiffel Tower", "Type a latitude and a longitude in decimal degrees, such as 48.85837, 2.29448."},
        {"48\u00B051'30\" N, 2\u00B017'40\" E",
         "Type a latitude and a longitude in decimal degrees, such as 48.85837, 2.29448."},
    };
    for (const auto& each : refused) {
        field->setText(QString::fromUtf8(each.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(picker.coordinateError()->isHidden()) << each.typed;
        EXPECT_EQ(picker.coordinateError()->text(), QString::fromUtf8(each.refusal)) << each.typed;
        EXPECT_EQ(picker.map()->pin(), tower) << each.typed;
        EXPECT_GE(picker.height(), picker.heightForWidth(picker.width())) << each.typed;
    }
    QTest::keyClick(field, Qt::Key_Backspace); // typing again takes the refusal away
    EXPECT_TRUE(picker.coordinateError()->isHidden());

    picker.save();
    ASSERT_TRUE(testing::waitUntil([&] { return saved.has_value(); }));
    ASSERT_EQ(places->places().size(), 1u);
    EXPECT_EQ(places->places()[0].latitude, tower.latitude);
    EXPECT_EQ(places->places()[0].longitude, tower.longitude);
}

} // namespace
} // namespace halvenmoor
