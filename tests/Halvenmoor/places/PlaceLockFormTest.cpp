#include "Halvenmoor/places/PlaceLockForm.h"

#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

class PlaceLockFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location = std::make_unique<testing::FakeLocation>(location);
        places = std::make_unique<PlacesStore>(folder.path().toStdString(), std::move(services));
    }
    Uuid add(const QString& name) {
        std::optional<std::optional<Uuid>> added;
        places->add(name, 1, 2, 200, [&](std::optional<Uuid> id) { added = id; });
        EXPECT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        return added->value();
    }
    PlaceLockServices services() {
        PlaceLockServices made;
        locks.placeHeld = [this](const Uuid& id) { return lockedPlaces.contains(id); };
        made.locks = &locks;
        made.forgetPlace = [this](const Uuid& id) {
            forgotten.push_back(id);
            places->remove(id);
        };
        return made;
    }
    template <class Widget> QList<Widget*> controls(QWidget* row) {
        return row->findChildren<Widget*>(QString(), Qt::FindDirectChildrenOnly);
    }

    QTemporaryDir folder;
    testing::MemorySecrets secrets;
    std::shared_ptr<testing::FakeLocation::Record> location =
        std::make_shared<testing::FakeLocation::Record>();
    std::unique_ptr<PlacesStore> places;
    std::set<Uuid> lockedPlaces;
    testing::FakeLockQuestions locks;
    std::vector<Uuid> forgotten;
};

TEST_F(PlaceLockFormTest, WithoutPlacesOnlyAProminentAddShowsAndNoLockIsBuilt) {
    PlaceLockForm form(*places, services(), {});
    EXPECT_TRUE(form.banner()->isHidden());
    EXPECT_EQ(form.list(), nullptr);
    EXPECT_TRUE(form.addButton()->isProminent());
    EXPECT_FALSE(form.buildsLock());
}

TEST_F(PlaceLockFormTest, ChoosingDeletingAndLockedPlaces) {
    const Uuid home = add(QStringLiteral("Home"));
    const Uuid work = add(QStringLiteral("Work"));
    lockedPlaces = {work};
    PlaceLockForm form(*places, services(), {});
    ASSERT_NE(form.list(), nullptr);
    EXPECT_EQ(form.list()->rowCount(), 2);
    EXPECT_FALSE(form.addButton()->isProminent());

    form.togglePlace(home);
    EXPECT_EQ(form.placeIDs(), std::set<Uuid>{home});
    EXPECT_TRUE(form.buildsLock());
    {
        // Location denied: the banner shows and no lock is built, whatever is chosen.
        testing::MemorySecrets otherSecrets;
        auto denied = std::make_shared<testing::FakeLocation::Record>();
        denied->state = LocationSource::denied;
        PlacesStore::Services deniedServices;
        deniedServices.secrets = &otherSecrets;
        deniedServices.location = std::make_unique<testing::FakeLocation>(denied);
        QTemporaryDir otherFolder;
        PlacesStore otherPlaces(otherFolder.path().toStdString(), std::move(deniedServices));
        PlaceLockForm deniedForm(otherPlaces, services(), {home});
        EXPECT_FALSE(deniedForm.banner()->isHidden());
        EXPECT_FALSE(deniedForm.buildsLock());
    }

    // A locked place can be chosen but neither resized nor deleted.
    QWidget* locked = form.row(work);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(controls<QSlider>(locked).front()->isEnabled());
    form.togglePlace(work);
    EXPECT_EQ(form.placeIDs(), (std::set<Uuid>{home, work}));

    form.deletePlace(home);
    EXPECT_EQ(form.placeIDs(), std::set<Uuid>{work});
    EXPECT_EQ(forgotten, std::vector<Uuid>{home});
    ASSERT_TRUE(testing::waitUntil([&] { return form.list() != nullptr && form.list()->rowCount() == 1; }));
}

// A lock that begins while the form is open (another block's, say) holds
// the place at once: the slider drawn before it can't shrink the circle.
TEST_F(PlaceLockFormTest, APlaceLockedSinceTheFormWasDrawnKeepsItsSize) {
    const Uuid home = add(QStringLiteral("Home"));
    PlaceLockForm form(*places, services(), {});
    QSlider* slider = controls<QSlider>(form.row(home)).front();
    ASSERT_TRUE(slider->isEnabled());
    lockedPlaces = {home};
    slider->setValue(800);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(testing::waitUntil([&] { return !controls<QSlider>(form.row(home)).front()->isEnabled(); }));
    EXPECT_EQ(places->places().at(0).radius, 200);

    lockedPlaces.clear();
    form.resize(home, 812);
    EXPECT_EQ(places->places().at(0).radius, 800);
}

TEST_F(PlaceLockFormTest, ForgettingUnreadablePlacesIsOfferedOnlyOnceTheirRulesAreOff) {
    places.reset();
    {
        QFile file(folder.filePath(QStringLiteral("places.sealed")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40, 'x'));
    }
    SetUp();
    ASSERT_TRUE(testing::waitUntil([&] { return !places->loading(); }));
    PlaceLockForm fresh(*places, services(), {});
    EXPECT_TRUE(fresh.forgetButton()->isHidden());
    EXPECT_FALSE(fresh.errorLabel()->isHidden());

    // A failure first found over an hour ago: the rules are off at once.
    places.reset();
    const std::string longAgo = "1000";
    secrets.items[{Keychain::serviceName, PlacesStore::unreadableAccount}] =
        Bytes(longAgo.begin(), longAgo.end());
    SetUp();
    ASSERT_TRUE(testing::waitUntil([&] { return !places->loading(); }));
    PlaceLockForm form(*places, services(), {});
    EXPECT_FALSE(form.forgetButton()->isHidden());
    form.forgetButton()->click();
    EXPECT_TRUE(form.forgetButton()->isHidden());
    EXPECT_TRUE(form.errorLabel()->isHidden());
    EXPECT_TRUE(form.addButton()->isProminent());
}

TEST_F(PlaceLockFormTest, WithoutALocationServiceTheFormSaysWhatToInstall) {
    location->available = false;
    PlaceLockForm form(*places, services(), {});
    EXPECT_FALSE(form.banner()->isHidden());
    EXPECT_EQ(form.bannerText()->text(),
              "This computer has no location service, so location locks can't work "
              "here. On Debian, install the geoclue-2.0 package.");
    EXPECT_TRUE(form.allowButton()->isHidden());
    EXPECT_FALSE(form.buildsLock());
}

// The form and a place's small map ask where the machine is as they open;
// the map draws it when the fix comes, and the form says which place is here.
TEST_F(PlaceLockFormTest, ThePlaceMapAndTheRowsShowWhereTheMachineIs) {
    const Uuid home = add(QStringLiteral("Home"));
    PlaceLockForm form(*places, services(), {});
    EXPECT_EQ(location->requests, 1);
    form.showOnMap(home);
    ASSERT_TRUE(form.placeMap());
    EXPECT_EQ(location->requests, 2);
    EXPECT_FALSE(form.placeMap()->userLocation());
    location->deliver(LocationFix{1.0005, 2, 20, Date::now()});
    EXPECT_EQ(form.placeMap()->userLocation(), (PlaceMapView::Coordinate{1.0005, 2}));
    EXPECT_EQ(form.placeMap()->centre(), (PlaceMapView::Coordinate{1, 2}));
    const QList<TextLabel*> labels = form.row(home)->findChildren<TextLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](TextLabel* label) { return label->text() == QStringLiteral("You're here"); }));
}

} // namespace
} // namespace halvenmoor
