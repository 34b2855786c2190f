#include "Halvenmoor/places/PlacesStore.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "HalvenmoorCore/stores/PlacesFile.h"
#include "HalvenmoorCore/support/Crypto.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using testing::fileContents;
using testing::fileMode;
using testing::TempFolder;
using testing::waitUntil;

const Date startUp = Date::fromUnix(1797327005);

class PlacesStoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<PlacesStore> open() {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location = std::make_unique<testing::FakeLocation>(location);
        services.now = [this] { return now; };
        services.pause = [] {};
        services.openPrivacySettings = [this] { ++privacyOpened; };
        services.defaults = &*defaults;
        auto store = std::make_unique<PlacesStore>(folder.path(), std::move(services));
        store->onChange = [this] { ++changes; };
        waitUntil([&] { return !store->loading(); });
        return store;
    }
    std::optional<Uuid> add(PlacesStore& store, const QString& name, double radius = 200) {
        std::optional<std::optional<Uuid>> result;
        store.add(name, 52.52, 13.405, radius, [&](std::optional<Uuid> id) { result = id; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }
    std::optional<Bytes> storedKey(const std::string& service = Keychain::serviceName) const {
        const auto found = secrets.items.find({service, PlacesStore::keyAccount});
        return found != secrets.items.end() ? std::optional<Bytes>(found->second) : std::nullopt;
    }
    void sealWith(const Bytes& key, const std::vector<Place>& places) {
        const Bytes sealed = PlacesFile::seal(places, key);
        folder.write("places.sealed", std::string(sealed.begin(), sealed.end()));
    }
    std::optional<std::string> unreadableRecord() const {
        const auto found = secrets.items.find({Keychain::serviceName, PlacesStore::unreadableAccount});
        return found != secrets.items.end()
                   ? std::optional<std::string>(std::string(found->second.begin(), found->second.end()))
                   : std::nullopt;
    }
    std::filesystem::path file() const { return folder / "places.sealed"; }
    std::filesystem::path marker() const { return folder / "places.sealed.unreadable"; }

    TempFolder folder;
    testing::MemorySecrets secrets;
    testing::ScratchDefaults defaults;
    std::shared_ptr<testing::FakeLocation::Record> location =
        std::make_shared<testing::FakeLocation::Record>();
    Date now = startUp;
    int changes = 0;
    int privacyOpened = 0;
};

TEST_F(PlacesStoreTest, TheFirstAddMakesTheKeyAndPlacesStaySealedAcrossRestarts) {
    auto store = open();
    EXPECT_TRUE(store->places().empty());
    EXPECT_EQ(store->presence().known, std::set<Uuid>{});
    EXPECT_TRUE(secrets.items.empty());

    const auto home = add(*store, QStringLiteral("  Home\t"));
    ASSERT_TRUE(home);
    const auto key = storedKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    const std::string sealed = fileContents(file());
    const std::string plaintext = PlacesFile::encode(store->places());
    EXPECT_EQ(sealed.size(), 12 + plaintext.size() + 16);
    EXPECT_EQ(fileMode(file()), 0600u);
    EXPECT_EQ(sealed.find("Home"), std::string::npos);
    EXPECT_EQ(store->places()[0].name, "Home");
    EXPECT_EQ(changes, 1);

    // Blank names are numbered; a trailing line break is kept.
    add(*store, QStringLiteral("   "));
    add(*store, QStringLiteral("Masjid\n"));
    EXPECT_EQ(store->places()[1].name, "Place 2");
    EXPECT_EQ(store->places()[2].name, "Masjid\n");

    const auto before = store->places();
    store.reset();
    auto again = open();
    EXPECT_EQ(again->places(), before);
    EXPECT_FALSE(again->error());
    EXPECT_EQ(again->presence().known->size(), 3u);
}

// Writes killed before their rename leave temporary files of the places and
// of the marker; the next start removes them, and nothing of anyone else's.
TEST_F(PlacesStoreTest, OpeningRemovesTemporariesOfKilledWrites) {
    folder.write("places.sealed.tmp-" + Uuid::random().text(), "half");
    folder.write("places.sealed.unreadable.tmp-" + Uuid::random().text(), "half");
    folder.write("places.sealed.tmp-notes", "kept");
    folder.write("opens.json.tmp-" + Uuid::random().text(), "kept");
    auto store = open();
    const auto names = testing::folderNames(folder.path());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "places.sealed.tmp-notes"), 1);
}

TEST_F(PlacesStoreTest, TwoFirstAddsAtOnceMakeOneKeyThatOpensBoth) {
    auto store = open();
    std::vector<std::optional<Uuid>> results;
    store->add(QStringLiteral("Home"), 1, 2, 200, [&](std::optional<Uuid> id) { results.push_back(id); });
    store->add(QStringLiteral("Work"), 3, 4, 200, [&](std::optional<Uuid> id) { results.push_back(id); });
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_TRUE(results[0] && results[1]);
    store.reset();
    auto again = open();
    EXPECT_FALSE(again->unreadable());
    EXPECT_EQ(again->places().size(), 2u);
}

TEST_F(PlacesStoreTest, AFileWithoutItsKeyIsUnreadableAndNeverOverwritten) {
    sealWith(Bytes(32, 1), {Place{Uuid::random(), "Work", 1, 2, 300}});
    const std::string before = fileContents(file());
    auto store = open();
    EXPECT_TRUE(store->unreadable());
    EXPECT_EQ(store->error(),
              QStringLiteral(
                  "Saved places can't be read on this computer. Place locks stop applying within an hour."));
    EXPECT_FALSE(store->presence().known);
    EXPECT_FALSE(store->presence().placesUnreadable);
    EXPECT_EQ(fileContents(marker()), PlacesFile::markerText(startUp));

    EXPECT_FALSE(add(*store, QStringLiteral("New")));
    EXPECT_TRUE(store->places().empty());
    EXPECT_EQ(store->error(), QStringLiteral("Could not save places."));
    EXPECT_EQ(fileContents(file()), before);
    EXPECT_FALSE(storedKey()); // no key is made while the file exists
    // Not yet an hour: the places can't be wiped.
    store->reset();
    EXPECT_TRUE(std::filesystem::exists(file()));
}

// The hour counts from when the app first found the places unreadable. The
// marker shows that moment, but a marker written by hand, deleted or made
// no number neither ends nor restarts the hour: the keychain keeps it.
TEST_F(PlacesStoreTest, TheHourCountsFromTheFirstFindingWhateverTheMarkerSays) {
    folder.write("places.sealed", std::string(27, 'x'));
    // A marker that was there before the app found anything counts for nothing.
    folder.write("places.sealed.unreadable", "0");
    open();
    EXPECT_EQ(fileContents(marker()), PlacesFile::markerText(startUp));
    EXPECT_EQ(unreadableRecord(), PlacesFile::markerText(startUp));

    const std::vector<std::optional<std::string>> markers{"0", "1000", "nan", "inf", "soon", std::nullopt};
    now = startUp + 3000;
    for (const auto& written : markers) {
        SCOPED_TRACE(written.value_or("deleted"));
        if (written) {
            folder.write("places.sealed.unreadable", *written);
        } else {
            std::filesystem::remove(marker());
        }
        auto store = open();
        EXPECT_TRUE(store->unreadable());
        EXPECT_FALSE(store->presence().placesUnreadable);
        EXPECT_EQ(fileContents(marker()), PlacesFile::markerText(startUp));
    }
    // Fifty minutes after the first finding, the rules go ten minutes later,
    // also when the machine slept through them.
    auto recent = open();
    now = startUp + 3599;
    recent->checkUnreadableSwitch();
    EXPECT_FALSE(recent->presence().placesUnreadable);
    const int before = changes;
    now = startUp + 3600;
    recent->checkUnreadableSwitch();
    EXPECT_TRUE(recent->presence().placesUnreadable);
    EXPECT_EQ(changes, before + 1);

    now = startUp + 3601;
    folder.write("places.sealed.unreadable", PlacesFile::markerText(now));
    auto old = open();
    EXPECT_TRUE(old->presence().placesUnreadable);

    // Once the rules are off, the places can be forgotten and begun afresh:
    // no places is sealed under a new key, and the first finding is forgotten.
    old->reset();
    EXPECT_FALSE(old->unreadable());
    EXPECT_FALSE(old->error());
    ASSERT_TRUE(waitUntil([&] { return !std::filesystem::exists(marker()); }));
    EXPECT_FALSE(unreadableRecord());
    const auto key = storedKey();
    ASSERT_TRUE(key);
    const auto empty = PlacesFile::open(fileContents(file()), *key);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(PlacesFile::decode(*empty)->elements.empty());
    EXPECT_TRUE(add(*old, QStringLiteral("Home")));
    EXPECT_FALSE(open()->unreadable());
}

// A missing places.sealed while locks still name places is places that can't
// be read, not no places; once no lock names one, it is no places.
TEST_F(PlacesStoreTest, AMissingFileWhileLocksNamePlacesIsUnreadable) {
    const Uuid named = Uuid::random();
    std::set<Uuid> locked{named};
    const auto openNamed = [&] {
        PlacesStore::Services services;
        services.secrets = &secrets;
        services.location = std::make_unique<testing::FakeLocation>(location);
        services.now = [this] { return now; };
        services.pause = [] {};
        services.namedPlaces = [&] { return locked; };
        auto store = std::make_unique<PlacesStore>(folder.path(), std::move(services));
        EXPECT_FALSE(store->presence().known) << "no place is known before the locks are asked";
        waitUntil([&] { return !store->loading(); });
        return store;
    };
    auto deleted = openNamed();
    EXPECT_TRUE(deleted->unreadable());
    EXPECT_FALSE(deleted->presence().placesUnreadable);
    EXPECT_TRUE(deleted->presence().applies(PlaceMode::only, {named}));
    EXPECT_EQ(unreadableRecord(), PlacesFile::markerText(startUp));

    // Deleting it again later neither restarts nor ends the hour.
    now = startUp + 1800;
    EXPECT_FALSE(openNamed()->presence().placesUnreadable);
    now = startUp + 3600;
    EXPECT_TRUE(openNamed()->presence().placesUnreadable);

    locked.clear();
    auto none = openNamed();
    EXPECT_FALSE(none->unreadable());
    EXPECT_EQ(none->presence().known, std::set<Uuid>{});
    EXPECT_FALSE(std::filesystem::exists(marker()));
    EXPECT_TRUE(waitUntil([&] { return !unreadableRecord(); }));
}

TEST_F(PlacesStoreTest, AKeyOnlyUnderTheOlderServiceIsCopiedAndUsed) {
    const Bytes older(32, 4);
    const Place place{Uuid::random(), "Home", 1, 2, 300};
    sealWith(older, {place});
    secrets.items[{PlacesStore::olderService, PlacesStore::keyAccount}] = older;
    secrets.items[{Keychain::serviceName, PlacesStore::keyAccount}] = Bytes(32, 9); // opens nothing
    auto store = open();
    EXPECT_EQ(store->places(), std::vector<Place>{place});
    EXPECT_TRUE(waitUntil([&] { return storedKey() == older; }));
    EXPECT_EQ(storedKey(PlacesStore::olderService), older);
}

TEST_F(PlacesStoreTest, AnUndecodableEntryIsLeftOutAndTheFileKeptAsideAndRewritten) {
    const Bytes key(32, 5);
    secrets.items[{Keychain::serviceName, PlacesStore::keyAccount}] = key;
    const Place good{Uuid::random(), "Home", 1, 2, 300};
    std::string withBad = PlacesFile::encode({good});
    withBad.insert(withBad.size() - 1, R"(,{"name":"no id"})");
    const Bytes sealed = aesGcmSeal(withBad, key);
    folder.write("places.sealed", std::string(sealed.begin(), sealed.end()));
    auto store = open();
    EXPECT_EQ(store->places(), std::vector<Place>{good});
    const auto rewritten = PlacesFile::open(fileContents(file()), key);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(PlacesFile::decode(*rewritten)->elements, std::vector<Place>{good});
    const auto names = testing::folderNames(folder.path());
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(),
                      [](const std::string& name) { return name.starts_with("places.sealed.damaged-"); }),
        1);
}

// A new key is read back from the keychain before anything is sealed with
// it: one the keychain refuses, or holds otherwise than it was given, seals
// nothing.
TEST_F(PlacesStoreTest, AKeyThatCantBeStoredSavesNothingAndALaterGoodSaveEndsTheError) {
    auto store = open();
    for (bool* failure : {&secrets.failWrites, &secrets.garbleWrites}) {
        *failure = true;
        EXPECT_FALSE(add(*store, QStringLiteral("Home")));
        EXPECT_EQ(store->error(),
                  QStringLiteral("Could not store the encryption key, so places were not saved."));
        EXPECT_FALSE(std::filesystem::exists(file()));
        EXPECT_TRUE(store->places().empty());
        *failure = false;
    }
    const auto home = add(*store, QStringLiteral("Home"));
    ASSERT_TRUE(home);

    // A write that fails (the file's place is taken by a folder) leaves an
    // error; the next save that reaches the file ends it.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    store->setRadius(*home, 400);
    EXPECT_TRUE(waitUntil([&] { return store->error().has_value(); }));
    EXPECT_EQ(store->error(), QStringLiteral("Could not save places."));
    std::filesystem::remove(file());
    store->setRadius(*home, 450);
    EXPECT_TRUE(waitUntil([&] { return !store->error().has_value(); }));
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));

    // An unknown id saves nothing and tells nobody.
    const int before = changes;
    store->setRadius(Uuid::random(), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, before);
}

TEST_F(PlacesStoreTest, FixesAreFoldedInOnlyWhenRecentAndSureAndPollingFollowsTheNeed) {
    auto store = open();
    const auto home = add(*store, QStringLiteral("Home"));
    ASSERT_TRUE(home);
    changes = 0;
    const Place& place = store->places()[0];
    auto fix = [&](double accuracy, double age) {
        store->takeFix(LocationFix{place.latitude, place.longitude, accuracy, now - age});
    };
    fix(-1, 0);
    fix(std::nan(""), 0);
    fix(50, 60);
    fix(50, -60);
    fix(600, 0);
    EXPECT_FALSE(store->presence().inside);
    EXPECT_EQ(changes, 0);
    fix(50, 59);
    EXPECT_EQ(store->presence().inside, std::set<Uuid>{*home});
    EXPECT_EQ(changes, 1);
    fix(40, 0); // the same places inside: nobody is told
    EXPECT_EQ(changes, 1);

    store->setNeeded(true);
    store->setNeeded(true);
    EXPECT_EQ(location->requests, 1);
    store->setNeeded(false);
    store->setNeeded(true);
    EXPECT_EQ(location->requests, 2);

    // Permission: asked once when never asked, the settings otherwise.
    defaults->clear(); // the permission the first store saw was never given
    location->state = LocationSource::notDetermined;
    auto fresh = open();
    fresh->requestAuthorization();
    EXPECT_EQ(location->permissionAsks, 1);
    location->state = LocationSource::denied;
    auto denied = open();
    denied->requestAuthorization();
    EXPECT_EQ(privacyOpened, 1);
}

// The desktop can't be asked for the permission it gave, only told to try:
// once it answered yes, the answer holds at every start until it says no.
TEST_F(PlacesStoreTest, APermissionOnceGivenIsRememberedUntilRefused) {
    location->state = LocationSource::notDetermined;
    {
        auto store = open();
        EXPECT_EQ(store->authorization(), LocationSource::notDetermined);
        store->locate(); // not allowed yet: nothing is asked
        EXPECT_EQ(location->requests, 0);
        location->answer(LocationSource::authorized);
        EXPECT_EQ(store->authorization(), LocationSource::authorized);
    }
    location->state = LocationSource::notDetermined; // a new start: the desktop hasn't answered
    {
        auto store = open();
        EXPECT_EQ(store->authorization(), LocationSource::authorized);
        store->locate();
        EXPECT_EQ(location->requests, 1);
        store->setNeeded(true); // a place lock asks at start
        EXPECT_EQ(location->requests, 2);
        location->answer(LocationSource::denied);
        EXPECT_EQ(store->authorization(), LocationSource::denied);
    }
    location->state = LocationSource::notDetermined;
    EXPECT_EQ(open()->authorization(), LocationSource::notDetermined);

    // Without a location service the permission can't be used, but it is
    // kept for when the service is back.
    location->state = LocationSource::authorized;
    open();
    location->state = LocationSource::notDetermined;
    location->available = false;
    EXPECT_EQ(open()->authorization(), LocationSource::notDetermined);
    location->available = true;
    EXPECT_EQ(open()->authorization(), LocationSource::authorized);
}

// The maps show where the machine is from every usable fix, also while the
// places can't be read; a fix nobody can place is dropped.
TEST_F(PlacesStoreTest, TheLastUsableFixIsWhereTheMachineIs) {
    auto store = open();
    int moves = 0;
    QObject::connect(store.get(), &PlacesStore::locationChanged, [&] { ++moves; });
    EXPECT_FALSE(store->location());
    location->deliver(LocationFix{48.85837, 2.29448, 800, now});
    ASSERT_TRUE(store->location());
    EXPECT_EQ(store->location()->latitude, 48.85837);
    EXPECT_EQ(store->location()->accuracy, 800);
    for (const LocationFix& unusable : {LocationFix{95, 2, 30, now}, LocationFix{48, 2, -1, now},
                                        LocationFix{48, 2, 30, now - 120}, LocationFix{48, 200, 30, now}}) {
        location->deliver(unusable);
    }
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(store->location()->latitude, 48.85837);

    folder.write("places.sealed", std::string(40, 'x'));
    auto unreadable = open();
    ASSERT_TRUE(unreadable->unreadable());
    location->deliver(LocationFix{52.52, 13.405, 30, now});
    ASSERT_TRUE(unreadable->location());
    EXPECT_EQ(unreadable->location()->longitude, 13.405);
    EXPECT_FALSE(unreadable->presence().inside);
}

} // namespace
} // namespace halvenmoor
