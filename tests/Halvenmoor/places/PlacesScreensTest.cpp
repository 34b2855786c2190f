// Pictures of the place picker and the place lock form, in every look.

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlaceLockForm.h"
#include "Halvenmoor/places/PlacePicker.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/Halvenmoor/ui/LongNames.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;

class PlacesScreensTest : public testing::ScreenTest {};

// The place picker with a pin dropped beside a saved place and where the
// machine is, then refusing a typed spot; the place lock form with two
// places, one chosen and one here, while location is off, and on a computer
// without a location service.
TEST_F(PlacesScreensTest, PlacePickerAndPlaceLockForm) {
    QTemporaryDir folder;
    testing::MemorySecrets secrets;
    auto record = std::make_shared<testing::FakeLocation::Record>();
    record->state = LocationSource::denied;
    PlacesStore::Services placeServices;
    placeServices.secrets = &secrets;
    placeServices.location = std::make_unique<testing::FakeLocation>(record);
    PlacesStore places(folder.path().toStdString(), std::move(placeServices));
    std::vector<Uuid> ids;
    for (const auto& [name, latitude] : {std::pair{testing::longNames::place, 52.5200},
                                         std::pair{testing::longNames::arabicPlace, 52.5230}}) {
        std::optional<std::optional<Uuid>> added;
        places.add(QString::fromUtf8(name), latitude, 13.405, 250,
                   [&](std::optional<Uuid> id) { added = id; });
        ASSERT_TRUE(testing::waitUntil([&] { return added.has_value(); }));
        ASSERT_TRUE(*added);
        ids.push_back(**added);
    }
    places.takeFix(LocationFix{52.5230, 13.405, 30, Date::now()});
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        PlacePicker picker(places, {});
        picker.setLayoutDirection(QApplication::layoutDirection());
        picker.show();
        picker.map()->showRegion({52.5215, 13.405}, 1600);
        picker.dropPin({52.5212, 13.400});
        picker.setRadius(327);
        QTest::keyClicks(picker.nameField(), QStringLiteral("Library"));
        save(picker, QStringLiteral("place-picker-%1").arg(look.name()));
        picker.coordinateField()->setText(QStringLiteral("52.5212, 193.4"));
        picker.goToTypedCoordinate();
        save(picker, QStringLiteral("place-picker-refused-%1").arg(look.name()));

        for (const bool service : {true, false}) {
            record->available = service;
            PlaceLockForm form(places, PlaceLockServices{}, {ids[0]});
            form.setFixedWidth(520);
            form.setLayoutDirection(QApplication::layoutDirection());
            form.show();
            // As tall as its wrapped lines need at that width, as the lock
            // sheet's scroll area makes it; a window on its own keeps the
            // height it was shown with.
            ASSERT_TRUE(testing::waitForLayout(form));
            form.setFixedHeight(form.heightForWidth(520));
            save(form, QString::fromLatin1(service ? "place-lock-form-%1" : "place-lock-form-no-service-%1")
                           .arg(look.name()));
        }
        record->available = true;
    }
}

} // namespace
} // namespace halvenmoor
